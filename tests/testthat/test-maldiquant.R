# MALDIquant's objects with what travels beside their peaks: signal-to-noise
# ratios and metadata, paired with the right spectra, through tables too.

serum_named_by_number <- function() {
    picked <- picked_serum_peaks()
    # text order (serum1, serum10, serum11, ...) is not the spectra's order
    setNames(picked, paste0("serum", seq_along(picked)))
}

test_that("snr and metaData are paired with the spectra by name, and refused where names do not fit", {
    skip_if_not_installed("MALDIquant")
    picked <- serum_named_by_number()
    p <- pack_peaks(picked)
    snr <- lapply(picked, MALDIquant::snr)
    meta <- lapply(picked, MALDIquant::metaData)
    # split by the same ids, which come back in text order
    table <- peak_table(picked)
    split_snr <- lapply(split_peaks(table$mz, table$snr, by = as.character(table$spectrum)), `[`, , 2)
    expect_false(identical(names(split_snr), names(picked)))
    expect_identical(as_mass_peaks(p, split_snr, rev(meta)), picked)
    # every spectrum of equal length, as after a top-n query: only names tell
    top <- lapply(picked, function(s) MALDIquant::createMassPeaks(s@mass[1:3], s@intensity[1:3], s@snr[1:3]))
    expect_identical(as_mass_peaks(pack_peaks(top), rev(lapply(top, MALDIquant::snr))), top)
    expect_identical(as_mass_peaks(p, unname(snr), unname(meta)), picked)
    repeated <- p
    names(repeated)[2] <- names(repeated)[1]
    cases <- list(
        list(quote(as_mass_peaks(p, setNames(snr, toupper(names(snr))))),
             "'snr' is named, and its names are not those of the spectra (none is \"serum1\"): name it by the spectra, or unname() it to pair it by position"),
        list(quote(as_mass_peaks(p, c(snr[-1], snr[1]), metaData = setNames(meta, c(names(meta)[-1], "serum2")))),
             "'metaData' is named, and its names are not those of the spectra (none is \"serum1\"): name it by the spectra, or unname() it to pair it by position"),
        list(quote(as_mass_peaks(repeated, snr)),
             "'snr' is named otherwise than the spectra, and their names repeat, so it cannot be paired with them by name: unname() it to pair it by position"),
        list(quote(as_mass_peaks(p, metaData = as.list(names(p)))),
             "element 1 of 'metaData' is a character vector, where each spectrum's metadata is a list (or NULL), as in lapply(x, MALDIquant::metaData): for one value a spectrum, give lapply(values, function(v) list(name = v))"),
        list(quote(as_mass_spectra(p, metaData = rep(list(1), 16))),
             "element 1 of 'metaData' is a double vector, where each spectrum's metadata is a list (or NULL), as in lapply(x, MALDIquant::metaData): for one value a spectrum, give lapply(values, function(v) list(name = v))"),
        list(quote(as_mass_peaks(table, snr = snr)),
             "'snr' goes with a list of peak matrices: a table holds it as its column 'snr'"),
        list(quote(as_mass_peaks(p, spectra = names(p))), "'spectra', 'sort_mz' and 'columns' go with a table of peaks"),
        list(quote(as_mass_peaks(transform(table, snr = as.character(snr)))),
             "the column 'snr' must be numeric, not a character vector")
    )
    for (case in cases)
        expect_identical(tryCatch(eval(case[[1]]), error = conditionMessage), case[[2]],
                         label = deparse(case[[1]])[1])
})

test_that("a table of MassPeaks keeps their snr, and comes back as MassPeaks in one call", {
    skip_if_not_installed("MALDIquant")
    picked <- serum_named_by_number()
    meta <- lapply(picked, MALDIquant::metaData)
    table <- peak_table(picked)
    expect_named(table, c("spectrum", "mz", "intensity", "snr"))
    expect_identical(as_mass_peaks(table, metaData = meta), picked)
    set.seed(35)
    rows <- table[sample(nrow(table)), ]
    rows$spectrum <- as.character(rows$spectrum)
    expect_identical(as_mass_peaks(rows, metaData = meta, spectra = names(picked), sort_mz = TRUE), picked)
    expect_warning(as_mass_peaks(rows, spectra = names(picked)), "m/z decrease within 16 spectra")
    # without an snr column, all NA, as createMassPeaks() makes them; a
    # column named otherwise is named by 'columns'
    plain <- as_mass_peaks(table[1:3], metaData = meta)
    expect_identical(unlist(lapply(plain, MALDIquant::snr), use.names = FALSE), rep(NA_real_, nrow(table)))
    renamed <- setNames(table, c("id", "mass", "int", "ratio"))
    expect_identical(as_mass_peaks(renamed, metaData = meta,
                                   columns = list(spectrum = "id", mz = "mass", intensity = "int", snr = "ratio")),
                     picked)
    # a spectrum without peaks is kept by its level, and profiles have no snr
    empty <- c(picked[1], list(blank = MALDIquant::createMassPeaks(numeric(), numeric())))
    expect_identical(as_mass_peaks(peak_table(empty), metaData = lapply(empty, MALDIquant::metaData)), empty)
    data("fiedler2009subset", package = "MALDIquant", envir = environment())
    expect_named(peak_table(fiedler2009subset[1:2]), c("spectrum", "mz", "intensity"))
})

test_that("MALDIquant lists are read from their slots, not packed, and give what packing gives", {
    skip_if_not_installed("MALDIquant")
    picked <- serum_named_by_number()
    data("fiedler2009subset", package = "MALDIquant", envir = environment())
    # profiles read from files hold integer intensities
    profiles <- fiedler2009subset[1:3]
    ns <- asNamespace("Velkora")
    reads <- list(
        lengths = function(x) peak_lengths(x),
        mz = function(x) concat_peaks(x, "mz"),
        intensity = function(x) concat_peaks(x, 2),
        flat = function(x) flatten_peaks(x),
        table = function(x) peak_table(x)[1:3])
    # what each read gives with the list packed, and without packing it
    unpacked <- function(read, x) {
        suppressMessages(trace("as_peak_list", tracer = quote(stop("packed")), where = ns, print = FALSE))
        on.exit(suppressMessages(untrace("as_peak_list", where = ns)))
        tryCatch(read(x), error = conditionMessage)
    }
    for (x in list(picked, c(unname(picked[1:2]), list(NULL)), profiles))
        for (read in names(reads))
            expect_identical(unpacked(reads[[read]], x), reads[[read]](pack_peaks(x)), label = read)
    # an object whose intensities outnumber its m/z, which MALDIquant's
    # validity check refuses: counted by its m/z, padded where both are
    # read, which packs
    forged <- picked[1:2]
    attr(forged[[2]], "intensity") <- c(forged[[2]]@intensity, 1)
    expect_identical(unpacked(reads$flat, forged), "packed")
    expect_identical(peak_lengths(forged), lengths(lapply(forged, MALDIquant::mass)))
    expect_identical(flatten_peaks(forged), flatten_peaks(pack_peaks(forged)))
    expect_error(peak_table(forged), "element 2 of 'peaks' has 64 signal-to-noise ratios, and 65 peaks",
                 fixed = TRUE, class = "velkora_error_peaks")
    expect_error(peak_lengths(c(picked[1], list(1:3))),
                 "'peaks' mixes MALDIquant objects with elements of class \"integer\"", fixed = TRUE)
})

test_that("MALDIquant's objects made again from themselves are the same objects, snr and metaData kept", {
    skip_if_not_installed("MALDIquant")
    picked <- picked_serum_peaks()
    data("fiedler2009subset", package = "MALDIquant", envir = environment())
    profile <- MALDIquant::trim(fiedler2009subset[1:3], c(1000, 1100))
    with_blank <- c(picked[1:2], list(blank = MALDIquant::createMassPeaks(numeric(), numeric())), picked[3])
    cases <- list(
        list(as_mass_peaks, picked),
        list(as_mass_peaks, unname(picked)),
        # names that repeat pair by position
        list(as_mass_peaks, setNames(picked[1:3], c("a", "a", "b"))),
        list(as_mass_peaks, with_blank),
        list(as_mass_spectra, profile),
        list(as_mass_spectra, setNames(profile, c("x", "y", "z")))
    )
    for (case in cases)
        expect_identical(case[[1]](case[[2]]), case[[2]])
    # objects among NULL elements keep theirs too
    expect_identical(as_mass_peaks(list(a = picked[[1]], b = NULL))$a, picked[[1]])
    # what is given replaces what the objects hold
    other <- as_mass_peaks(picked[1:2], metaData = list(list(id = 1), list(id = 2)))
    expect_identical(lapply(other, MALDIquant::metaData), list(serum01 = list(id = 1), serum02 = list(id = 2)))
    expect_identical(lapply(other, MALDIquant::snr), lapply(picked[1:2], MALDIquant::snr))
    # profile spectra made peaks keep their metadata, and have no ratios
    peaks <- as_mass_peaks(profile)
    expect_identical(lapply(peaks, MALDIquant::metaData), lapply(profile, MALDIquant::metaData))
    expect_true(all(is.na(unlist(lapply(peaks, MALDIquant::snr)))))
})
