# Developer targets. Everything installs into a library inside the project,
# so none of them needs root.
R       ?= R
RSCRIPT ?= Rscript
LIB     := $(CURDIR)/.lib
RLIBS   := R_LIBS=$(LIB)
VERSION := $(shell sed -n 's/^Version: *//p' DESCRIPTION)
TARBALL := Velkora_$(VERSION).tar.gz

.PHONY: install demo test check document sanitize valgrind fuzz bench lint clean

install:
	@mkdir -p $(LIB)
	$(R) CMD INSTALL --preclean --no-test-load --library=$(LIB) . >$(LIB)/install.log 2>&1 \
	  || { cat $(LIB)/install.log; exit 1; }

demo: install
	$(RLIBS) $(RSCRIPT) -e 'demo("peaks", package = "Velkora", ask = FALSE, echo = FALSE)'

test: install
	$(RLIBS) $(RSCRIPT) tools/run-tests.R

check:
	$(R) CMD build --no-manual .
	_R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_SYSTEM_CLOCK_=0 \
	  $(R) CMD check --as-cran --no-manual $(TARBALL)
	@grep -q '^Status: OK' Velkora.Rcheck/00check.log

document:
	$(RSCRIPT) -e 'roxygen2::roxygenise(load_code = roxygen2::load_source)'

clean:
	rm -rf $(LIB) Velkora.Rcheck Velkora_*.tar.gz src/*.o src/*.so
