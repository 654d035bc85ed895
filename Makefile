# Developer targets. Everything installs into a library inside the project,
# so none of them needs root. Packages from CRAN that Debian has too old or
# not at all (vctrs for split_peaks(), nanoparquet for the tests, the
# benchmarks' peers) go to a second library inside it, made by
# `make cran-packages`.
R        ?= R
RSCRIPT  ?= Rscript
LIB      := $(CURDIR)/.lib
CRAN_LIB := $(CURDIR)/.lib-cran
RLIBS    := R_LIBS=$(LIB):$(CRAN_LIB)
# Where CRAN packages come from: the machine's own setting, R's
# getOption("repos") (from its Rprofile), unless CRAN= is given.
CRAN     ?= $(shell $(RSCRIPT) tools/cran-repos.R)
STOCK_LIB := $(CURDIR)/.lib-stock
VERSION := $(shell sed -n 's/^Version: *//p' DESCRIPTION)
TARBALL := Velkora_$(VERSION).tar.gz

.PHONY: install install-user readme-install demo test test-collapse check document sanitize valgrind gctorture release-r strict-barrier \
        release-check fuzz bench bench-versions coverage \
        cran-packages clean clean-objects

# Installed again only when a file that goes into the package has changed.
INSTALLED := $(LIB)/Velkora/DESCRIPTION
PACKAGE_FILES := DESCRIPTION NAMESPACE NEWS.md $(wildcard R/*.R src/*.cpp src/Makevars* demo/* man/*.Rd)
install: $(INSTALLED)
$(INSTALLED): $(PACKAGE_FILES)
	@mkdir -p $(LIB)
	$(R) CMD INSTALL --preclean --no-test-load --library=$(LIB) . >$(LIB)/install.log 2>&1 \
	  || { cat $(LIB)/install.log; exit 1; }

# The built tarball, vignette included, into the user's own library, which
# R puts on its library path once it exists.
install-user:
	$(R) CMD build --no-manual .
	@lib=$$($(RSCRIPT) -e 'cat(path.expand(Sys.getenv("R_LIBS_USER")))'); \
	  mkdir -p "$$lib" && $(R) CMD INSTALL -l "$$lib" $(TARBALL)

# The README's install lines as written, in a fresh clone of the last
# commit, into a user library of their own.
readme-install:
	bash tools/readme-install.sh

demo: install
	$(RLIBS) $(RSCRIPT) -e 'demo("peaks", package = "Velkora", ask = FALSE, echo = FALSE)'

test: install
	$(RLIBS) $(RSCRIPT) tools/run-tests.R

# The tests of grouping ids under CRAN's collapse, put into a library of its
# own (once), where the other targets meet the one R's library path has.
COLLAPSE_LIB := $(CURDIR)/.lib-collapse
test-collapse: install
	@mkdir -p $(COLLAPSE_LIB)
	R_LIBS=$(COLLAPSE_LIB) $(RSCRIPT) tools/cran-packages.R $(COLLAPSE_LIB) $(CRAN) collapse
	R_LIBS=$(COLLAPSE_LIB):$(LIB):$(CRAN_LIB) VELKORA_TESTS_ONLY="grouping|tables|outside" \
	  $(RSCRIPT) tools/run-tests.R

# R CMD check builds the vignette and so needs knitr, rmarkdown and pandoc.
check:
	@$(R) --version | head -n 1
	$(RLIBS) VELKORA_STRICT_VIGNETTE=true $(R) CMD build --no-manual .
	$(RLIBS) _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_SYSTEM_CLOCK_=0 VELKORA_STRICT_VIGNETTE=true \
	  $(R) CMD check --as-cran --no-manual $(TARBALL)
	@grep -q '^Status: OK' Velkora.Rcheck/00check.log

# CRAN packages into $(CRAN_LIB), each only if it is not there yet:
#   make cran-packages PACKAGES="vctrs collapse"
PACKAGES ?= vctrs nanoparquet
cran-packages:
	@mkdir -p $(CRAN_LIB)
	R_LIBS=$(CRAN_LIB) $(RSCRIPT) tools/cran-packages.R $(CRAN_LIB) $(CRAN) $(PACKAGES)

document:
	$(RSCRIPT) -e 'roxygen2::roxygenise(load_code = roxygen2::load_source)'

clean:
	rm -rf $(LIB) $(COLLAPSE_LIB) $(STOCK_LIB) $(RELEASE_LIBS) $(SAN_LIB) $(STRICT_LIB) Velkora.Rcheck Velkora_*.tar.gz .check-release \
	  src/*.o src/*.so

# Memory checks. The sanitized build goes to a library of its own; R itself
# is not instrumented, so the ASan runtime is preloaded into it.
SAN_LIB   := $(CURDIR)/.lib-san
SAN_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
SAN_ENV   := R_LIBS=$(SAN_LIB):$(CRAN_LIB) VELKORA_MEMCHECK=1 LD_PRELOAD=$(shell $(CXX) -print-file-name=libasan.so) \
             ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
HOSTILE_CALLS  ?= 20000
VALGRIND_CALLS ?= 1500
FUZZ_SECONDS   ?= 60
CLANGXX   ?= clang++-14
RHOME     := $(shell $(R) RHOME)
RINCLUDE  := $(shell $(R) CMD config --cppflags)
RLINK     := -L$(RHOME)/lib -Wl,-rpath,$(RHOME)/lib -lR

sanitize:
	@mkdir -p $(SAN_LIB)
	printf 'CXXFLAGS = -g -O1 $(SAN_FLAGS)\nLDFLAGS = $(SAN_FLAGS)\n' >$(SAN_LIB)/Makevars
	R_MAKEVARS_USER=$(SAN_LIB)/Makevars $(R) CMD INSTALL --preclean --no-test-load \
	  --library=$(SAN_LIB) . >$(SAN_LIB)/install.log 2>&1 || { cat $(SAN_LIB)/install.log; exit 1; }
	$(SAN_ENV) $(RSCRIPT) tools/run-tests.R
	$(SAN_ENV) $(RSCRIPT) tools/hostile.R $(HOSTILE_CALLS) 1
	@$(MAKE) --no-print-directory clean-objects

# Under valgrind the suite leaves out the tests whose time goes to R code,
# not to the routines: gctorture (make gctorture and the strict-barrier
# runs), the help pages, the wrappers' names, messages and data from
# outside, the grouping of ids and the conditions, MALDIquant's objects,
# and the real spectra and their database round trips, all of which the
# sanitizers run.
VALGRIND_SKIP ?= gctorture|help|names|mistakes|outside|database|real-data|grouping|conditions|maldiquant
valgrind: install
	$(RLIBS) VELKORA_MEMCHECK=1 VELKORA_TESTS_SKIP="$(VALGRIND_SKIP)" \
	  $(R) -d "valgrind --error-exitcode=1 --leak-check=no --quiet" \
	  --vanilla --no-echo -f tools/run-tests.R
	$(RLIBS) VELKORA_MEMCHECK=1 $(R) -d "valgrind --error-exitcode=1 --leak-check=no --quiet" \
	  --vanilla --no-echo -f tools/hostile.R --args $(VALGRIND_CALLS) 2

gctorture: install
	$(RLIBS) NOT_CRAN=true $(RSCRIPT) -e 'testthat::test_file("tests/testthat/test-gctorture.R", package = "Velkora", load_package = "installed", stop_on_failure = TRUE)'

# The current R release, built from Debian's source package with the strict
# write barrier into $(RELEASE_DIR) (once: about 6 minutes on many cores, 15
# on two, then the check's packages from CRAN into its own library). Under
# it, the suite and every routine and wrapper under gctorture(TRUE)
# (strict-barrier), and R CMD check --as-cran (release-check). Building
# needs Debian's source package and, as root, installs what configure needs.
RELEASE_DIR ?= $(CURDIR)/.r-release
STRICT_LIB  := $(CURDIR)/.lib-strict
release-r:
	bash tools/release-r.sh $(RELEASE_DIR) $(CRAN)

strict-barrier:
	bash tools/strict-barrier.sh $(RELEASE_DIR) $(STRICT_LIB)

release-check:
	CRAN=$(CRAN) bash tools/release-check.sh $(RELEASE_DIR) $(CURDIR)/.check-release

fuzz/build/fuzz_peaks: fuzz/fuzz_peaks.cpp src/peaks.cpp
	@mkdir -p fuzz/build
	$(CLANGXX) -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
	  -DR_HOME_DIR='"$(RHOME)"' $(RINCLUDE) fuzz/fuzz_peaks.cpp src/peaks.cpp $(RLINK) -o $@

# New inputs go to fuzz/build/corpus; the committed seeds stay as they are.
fuzz: fuzz/build/fuzz_peaks
	@mkdir -p fuzz/build/corpus
	fuzz/build/fuzz_peaks -max_total_time=$(FUZZ_SECONDS) -detect_leaks=0 -max_len=4096 \
	  -rss_limit_mb=6000 -print_final_stats=1 fuzz/build/corpus fuzz/corpus

clean-objects:
	rm -f src/*.o src/*.so

# Line coverage with covr (Debian's r-cran-covr), which builds its own
# instrumented copy of the package; prints it per file and the lines that
# no test reaches.
coverage:
	@$(RLIBS) $(RSCRIPT) -e 'quit(status = !requireNamespace("covr", quietly = TRUE))' 2>/dev/null || \
	  { echo "make coverage needs the R package 'covr' (Debian: r-cran-covr)"; exit 1; }
	$(RLIBS) $(RSCRIPT) tools/coverage.R

# Benchmarks need the bench package, and compare with vctrs, collapse and
# data.table where they can be had: from CRAN, into $(CRAN_LIB), when they
# are not installed already. A peer that cannot be had is skipped.
bench: install
	-@$(MAKE) --no-print-directory cran-packages PACKAGES="bench vctrs collapse data.table"
	@$(RLIBS) $(RSCRIPT) -e 'quit(status = !requireNamespace("bench", quietly = TRUE))' 2>/dev/null || \
	  { echo "make bench needs the R package 'bench'"; exit 1; }
	cd bench && $(R) CMD SHLIB -o floor.so floor.c >/dev/null
	$(RLIBS) $(RSCRIPT) bench/run.R
	@# the way back as a stock R has it: Debian's collapse and vctrs
	@# (r-cran-collapse, r-cran-vctrs), found before CRAN's, or none; they
	@# alone, since the site's other packages can be older than what CRAN's
	@# bench needs
	@rm -rf $(STOCK_LIB) && mkdir -p $(STOCK_LIB)
	@for p in collapse vctrs; do \
	  d=$$(R_LIBS= $(RSCRIPT) -e "cat(find.package('$$p', lib.loc = .Library.site, quiet = TRUE)[1])"); \
	  [ -z "$$d" ] || [ "$$d" = NA ] || ln -s "$$d" $(STOCK_LIB)/$$p; done
	R_LIBS=$(LIB):$(STOCK_LIB):$(CRAN_LIB) BENCH_STOCK=1 $(RSCRIPT) bench/tables.R
	$(RLIBS) $(RSCRIPT) bench/tables.R
	$(RLIBS) $(RSCRIPT) bench/hugepages.R
	@$(RLIBS) $(RSCRIPT) -e 'quit(status = !requireNamespace("MALDIquant", quietly = TRUE))' 2>/dev/null || \
	  { echo "MALDIquant is not installed: bench/maldiquant.R left out"; exit 0; }; \
	  $(RLIBS) $(RSCRIPT) bench/maldiquant.R

# This version beside the releases before it, cell by cell, in processes
# taking turns (bench/versions.R): with CRAN's collapse, with the collapse
# a stock Debian R has, and without collapse; writes bench/VERSIONS.md.
# Each release is installed once from its commit into a library of its own.
RELEASES     ?= 0.4.0=ac28701 0.6.0=9895776 0.8.0=8b5a687
RELEASE_LIBS := $(CURDIR)/.lib-releases
bench-versions: install
	@for r in $(RELEASES); do v=$${r%%=*}; c=$${r##*=}; \
	  [ -f $(RELEASE_LIBS)/$$v/Velkora/DESCRIPTION ] && continue; \
	  rm -rf $(RELEASE_LIBS)/src-$$v && mkdir -p $(RELEASE_LIBS)/src-$$v $(RELEASE_LIBS)/$$v && \
	  git archive $$c | tar -x -C $(RELEASE_LIBS)/src-$$v && \
	  $(R) CMD INSTALL --no-test-load --library=$(RELEASE_LIBS)/$$v $(RELEASE_LIBS)/src-$$v \
	    >$(RELEASE_LIBS)/$$v.log 2>&1 || { cat $(RELEASE_LIBS)/$$v.log; exit 1; }; done
	-@$(MAKE) --no-print-directory cran-packages PACKAGES="vctrs bit64"
	cd bench && $(R) CMD SHLIB -o floor.so floor.c >/dev/null
	@mkdir -p $(COLLAPSE_LIB)
	-R_LIBS=$(COLLAPSE_LIB) $(RSCRIPT) tools/cran-packages.R $(COLLAPSE_LIB) $(CRAN) collapse
	@rm -rf $(STOCK_LIB) && mkdir -p $(STOCK_LIB)
	@d=$$(R_LIBS= $(RSCRIPT) -e "cat(find.package('collapse', lib.loc = .Library.site, quiet = TRUE)[1])"); \
	  [ -z "$$d" ] || [ "$$d" = NA ] || ln -s "$$d" $(STOCK_LIB)/collapse
	$(eval VERSIONS := $(foreach r,$(RELEASES),$(firstword $(subst =, ,$(r)))=$(RELEASE_LIBS)/$(firstword $(subst =, ,$(r)))) this=$(LIB))
	R_LIBS=$(LIB):$(COLLAPSE_LIB):$(CRAN_LIB) BENCH_VERSIONS="$(VERSIONS)" $(RSCRIPT) bench/versions.R
	R_LIBS=$(LIB):$(STOCK_LIB):$(CRAN_LIB) BENCH_VERSIONS="$(VERSIONS)" $(RSCRIPT) bench/versions.R
	R_LIBS=$(LIB):$(CRAN_LIB) BENCH_PATH=none BENCH_VERSIONS="$(VERSIONS)" $(RSCRIPT) bench/versions.R
	$(RSCRIPT) bench/versions.R --report
