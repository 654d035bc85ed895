# The long table of peaks, one row per peak with its spectrum, and back.

test_that("a list of peak matrices becomes one row per peak, spectra as factor levels or positions", {
    p <- pack_peaks(list(a = c(100, 200), b = NULL, c = 300), list(c(1, 2), NULL, 3))
    table <- peak_table(p)
    expect_identical(table, data.frame(spectrum = factor(c("a", "a", "c"), levels = c("a", "b", "c")),
                                       mz = c(100, 200, 300), intensity = c(1, 2, 3)))
    # unnamed spectra are their positions, numbers wherever the table goes
    expect_identical(peak_table(unname(p))$spectrum, c(1L, 1L, 3L))
    expect_identical(peak_table(list()),
                     data.frame(spectrum = integer(), mz = numeric(), intensity = numeric()))
    expect_identical(split_peaks(peak_table(unname(p)), spectra = 1:3), setNames(packed_again(unname(p)), 1:3))
    expect_error(peak_table(setNames(p, c("a", "a", "c"))),
                 "the names of 'peaks' must be unique, to be the levels of 'spectrum', and \"a\" repeats: for spectra of several runs, name them with the run, as in paste(run, names(peaks))",
                 fixed = TRUE)
    expect_error(peak_table(list(1:3)), "element 1 of 'peaks' is not a matrix", fixed = TRUE)
    expect_error(peak_table(table), "'peaks' must be a list of peak matrices, not a data frame",
                 fixed = TRUE)
})

test_that("peaks come back from a table by their ids, in any order and of any type", {
    set.seed(16)
    p <- random_peaks(60, null_rate = 0.2)
    named <- setNames(p, sprintf("scan%03d", seq_along(p)))
    # ids out of order are cut one way for a few spectra and another for
    # many
    many <- random_peaks(1500, max_peaks = 5L, null_rate = 0.2)
    for (peaks in list(named, p, many)) {
        table <- peak_table(peaks)
        mixed <- table[interleaved(table), ]
        whole <- packed_again(peaks)
        spectra <- names(peaks)
        if (is.null(spectra)) {
            spectra <- seq_along(peaks)
            names(whole) <- spectra
        }
        ids <- factor(table$spectrum, levels = spectra)
        mixed_ids <- factor(mixed$spectrum, levels = spectra)
        # ids that are not a factor name only the spectra that have peaks,
        # in the order of factor(ids), as split() has it
        cases <- list(
            sorted_factor = list(table, ids, whole),
            mixed_factor = list(mixed, mixed_ids, whole),
            sorted_character = list(table, as.character(table$spectrum), NULL),
            mixed_character = list(mixed, as.character(mixed$spectrum), NULL),
            sorted_integer = list(table, as.integer(table$spectrum), NULL),
            mixed_integer = list(mixed, as.integer(mixed$spectrum), NULL),
            mixed_double = list(mixed, as.double(mixed$spectrum) * 1e5, NULL),
            # the rows' order kept, as asked
            every_row_shuffled = list(table[sample(nrow(table)), ], NULL, NULL, FALSE)
        )
        for (name in names(cases)) {
            rows <- cases[[name]][[1]]
            by <- cases[[name]][[2]]
            if (is.null(by)) by <- rows$spectrum
            want <- cases[[name]][[3]]
            if (is.null(want)) want <- model_split_by(rows$mz, rows$intensity, by)
            sort_mz <- if (length(cases[[name]]) > 3L) cases[[name]][[4]] else NA
            expect_identical(split_peaks(rows$mz, rows$intensity, by = by, sort_mz = sort_mz),
                             want, label = name)
        }
        # the table itself, in one piece
        expect_identical(split_peaks(table, spectra = spectra), whole)
        expect_identical(split_peaks(mixed, spectra = spectra), whole)
    }
})

test_that("ids of every kind are grouped as factor() groups them", {
    # text whose order in the user's locale is not its bytes' order
    collate <- suppressWarnings(Sys.setlocale("LC_COLLATE", "en_US.UTF-8"))
    skip_unless_made(nzchar(collate), "the en_US.UTF-8 locale, to collate text in",
                     "localedef -i en_US -f UTF-8 en_US.UTF-8 makes it")
    on.exit(Sys.setlocale("LC_COLLATE", "C.UTF-8"), add = TRUE)
    # with ICU where R has it, as R collates outside the tests; each
    # expectation sets the locale back, which leaves ICU for strcoll()
    by_icu <- function() if (capabilities("ICU")) icuSetCollate(locale = "en_US")
    by_icu()
    set.seed(18)
    # the last two are one letter, composed and decomposed, which collate
    # alike and which factor() puts in the order they first come
    words <- c("b", "B", "a", "A", "\u00e9t\u00e9", "ete", "Zoe", "zo\u00eb", "10", "9",
               "\u00e9", "e\u0301")
    near <- c(1:5, 5L)
    cases <- list(
        far_apart = sample(c(-2e9L, -5L, 0L, 7L, 1e9L), 300, TRUE),
        integer_ends = sample(c(.Machine$integer.max, -.Machine$integer.max, 0L), 300, TRUE),
        negative = sample(-40:-1, 300, TRUE),
        text = sample(words, 300, TRUE),
        text_sorted = sort(sample(words, 300, TRUE)),
        text_sorted_no_ties = sort(sample(words[1:10], 300, TRUE)),
        # in order as the locale sees it, but the two letters take turns
        text_sorted_ties = c(rep("a", 20), rep(words[11:12], 150), rep("z", 20)),
        sorted_far_apart = sort(sample(c(-2e9L, -5L, 0L, 7L, 1e9L), 300, TRUE)),
        sorted_doubles = sort(sample(c(-0, 0, 1.5, 0.1 + 0.2, 0.3), 300, TRUE)),
        sorted_but_one = replace(rep(1:30, each = 10), 150, 3L),
        text_sorted_but_one = replace(sprintf("s%02d", rep(1:30, each = 10)), 7, "s30"),
        # a few rows an id, in the bytes' order and in another
        text_few_rows = sample(sprintf("s%03d", 1:150), 300, TRUE),
        text_few_rows_cased = sample(sprintf(c("s%03d", "S%03d"), 1:150), 300, TRUE),
        # ASCII where every 16th id is looked at first, and between them one
        # letter in two encodings, which factor() takes as one id
        text_two_encodings = replace(sample(sprintf("s%03d", 1:150), 300, TRUE), c(2, 3, 5, 6),
                                     c(iconv("\u00e9", "UTF-8", "latin1"), "\u00e9")),
        signed_zeros = sample(c(-0, 0, 1.5, -1.5), 300, TRUE),
        logical = sample(c(TRUE, FALSE), 300, TRUE),
        dates = as.Date("2026-01-01") + sample(c(0, 40, 400), 300, TRUE),
        # runs that start and end at the edges of the blocks compared at once
        block_edges = rep(c(2, 1, 3, 4), c(65535, 1, 1, 84463)),
        complex = sample(c(1+2i, 3i, -1), 300, TRUE),
        empty = character(),
        # doubles that print alike are one level for factor()
        print_alike = sample(c(0.1 + 0.2, 0.3, 2), 300, TRUE)[near[1:5]]
    )
    for (name in names(cases)) {
        by_icu()
        by <- cases[[name]]
        mz <- as.double(seq_along(by))
        intensity <- rev(mz)
        expect_identical(split_peaks(mz, intensity, by = by), model_split_by(mz, intensity, by),
                         label = name)
        spectra <- rev(unique(by))
        if (anyDuplicated(as.character(spectra)))
            next
        expect_identical(split_peaks(mz, intensity, by = by, spectra = spectra),
                         model_split_by(mz, intensity, factor(by, levels = as.character(spectra))),
                         label = paste(name, "with spectra"))
    }
})

test_that("both ways of cutting agree when splitting by ids", {
    skip_if(!is.null(Velkora:::accelerator_missing("collapse")), Velkora:::accelerator_missing("collapse"))
    set.seed(17)
    table <- peak_table(random_peaks(40))
    mixed <- table[interleaved(table), ]
    for (by in list(table$spectrum, mixed$spectrum, as.character(mixed$spectrum))) {
        rows <- if (identical(by, table$spectrum)) table else mixed
        fast <- with_split_path(TRUE, split_peaks(rows$mz, rows$intensity, by = by))
        base <- with_split_path(FALSE, split_peaks(rows$mz, rows$intensity, by = by))
        expect_identical(fast, base)
    }
})

test_that("ids that cannot name spectra are refused, naming 'by'", {
    cases <- list(
        list(c(1, NA, 2), "'by' must not contain NA"),
        list(factor(c("a", NA, "b")), "'by' must not contain NA"),
        list(1:2, "length of 'by' (2) differs from the length of 'mz' (3)"),
        list(list(1, 2, 3), "'by' must be a vector or a factor, not a list"),
        list(NULL, "'by' must be a vector or a factor, not NULL")
    )
    for (case in cases)
        expect_error(split_peaks(1:3, by = case[[1]]), case[[2]], fixed = TRUE)
    expect_error(split_peaks(1:3, NULL, 3, by = 1:3), "give 'lengths' or 'by', not both", fixed = TRUE)
    # a data frame of another shape is still no table of peaks
    expect_error(split_peaks(data.frame(mz = 1, intensity = 2, scan = 1)),
                 "'mz' is a table without the column 'spectrum', of the columns 'mz', 'intensity' and 'scan'",
                 fixed = TRUE)
})

test_that("a table's columns are taken by the names given, its ids from one column or several", {
    set.seed(34)
    rows <- data.frame(run = sample(c("a", "a1", "b"), 40, TRUE), scan = sample(c("1", "", "2"), 40, TRUE),
                       mass = runif(40), int = rexp(40))
    pairs <- interaction(rows$run, rows$scan, drop = TRUE, lex.order = TRUE)
    model <- model_split_by(rows$mass, rows$int, pairs)
    for (fast in c(TRUE, FALSE)) {
        got <- with_split_path(fast, split_peaks(rows, sort_mz = FALSE,
                                                 columns = list(spectrum = c("run", "scan"), mz = "mass", intensity = "int")))
        expect_identical(got, model)
        # run a1 with no scan is not run a, scan 1
        expect_false(identical(got[["a1."]], got[["a.1"]]))
    }
    renamed <- setNames(rows[c("run", "mass", "int")], c("id", "mz", "intensity"))
    expect_identical(split_peaks(renamed, sort_mz = FALSE, columns = c(spectrum = "id")),
                     model_split_by(renamed$mz, renamed$intensity, renamed$id))
    cases <- list(
        list(list(spectrum = "id", mz = c("mz", "intensity")), "'columns' must name columns of the table"),
        list(list(spectra = "id"), "'columns' must name columns of the table"),
        list(list(spectrum = "scan"), "'mz' is a table without the column 'scan', of the columns 'id', 'mz' and 'intensity'")
    )
    for (case in cases)
        expect_error(split_peaks(renamed, columns = case[[1]]), case[[2]], fixed = TRUE)
    expect_error(split_peaks(1:2, by = 1:2, columns = list(spectrum = "id")),
                 "'columns' goes with a table given alone", fixed = TRUE)
})

test_that("spectra named by several columns are matched column by column to a spectra table", {
    # two runs whose joined ids read alike: "a.b.c"
    rows <- data.frame(run = c("a.b", "a", "a.b", "z"), scan = c("c", "b.c", "c", "1"),
                       mz = c(1, 2, 3, 4), intensity = c(5, 6, 7, 8))
    by_columns <- list(spectrum = c("run", "scan"))
    spectra <- data.frame(run = c("a", "a.b", "z", "y"), scan = c("b.c", "c", "1", "2"))
    want <- setNames(pack_peaks(list(2, c(1, 3), 4, NULL), list(6, c(5, 7), 8, NULL)),
                     c("a.b.c", "a.b.c", "z.1", "y.2"))
    for (fast in c(TRUE, FALSE)) {
        expect_identical(with_split_path(fast, split_peaks(rows, spectra = spectra, columns = by_columns)), want)
        # the table's own columns, in other types: numbers against numbers
        numbered <- transform(rows, scan = c(3, 1, 3, 2), run = factor(run))
        expect_identical(with_split_path(fast, split_peaks(numbered, columns = by_columns,
                                                           spectra = data.frame(run = c("a.b", "a", "z"), scan = c(3L, 1L, 2L)))),
                         setNames(pack_peaks(list(c(1, 3), 2, 4), list(c(5, 7), 6, 8)), c("a.b.3", "a.1", "z.2")))
    }
    # one id column, and its spectra table
    one <- data.frame(spectrum = c("s2", "s1"), mz = 1:2, intensity = 3:4)
    expect_identical(split_peaks(one, spectra = data.frame(spectrum = c("s1", "s2", "s3"), note = "x")),
                     split_peaks(one, spectra = c("s1", "s2", "s3")))
    # every run and every scan known, but not run z's scan 1
    crossed <- data.frame(run = c("a", "a.b", "y", "z"), scan = c("b.c", "c", "1", "2"))
    missing <- tryCatch(split_peaks(rows, spectra = crossed, columns = by_columns), error = identity)
    expect_s3_class(missing, "velkora_error_not_among_spectra")
    expect_identical(missing$ids, data.frame(run = "z", scan = "1"))
    cases <- list(
        list(quote(split_peaks(rows, spectra = "a.b.c", columns = by_columns)),
             "\"a.b.c\" names more than one spectrum of the columns 'run' and 'scan', whose ids are joined by \".\": give 'spectra' as a data frame with these columns"),
        list(quote(split_peaks(rows, spectra = spectra[c(1, 2, 3, 1), ], columns = by_columns)),
             "'spectra' must name each spectrum once, and its row 4 repeats one"),
        list(quote(split_peaks(rows, spectra = spectra["run"], columns = by_columns)),
             "'spectra' is a data frame without the id column 'scan'"),
        list(quote(split_peaks(rows, spectra = data.frame(run = c("a", "a.b", "z"), scan = c("b.c", "c", "2")),
                               columns = by_columns)),
             "the column 'scan' has ids that are not among 'spectra', such as \"1\""),
        list(quote(split_peaks(rows, spectra = crossed, columns = by_columns)),
             "the id columns have combinations that are not among 'spectra', such as run \"z\" and scan \"1\""),
        list(quote(split_peaks(one, spectra = data.frame(id = "s1"))),
             "'spectra' is a data frame without the id column 'spectrum'")
    )
    for (case in cases)
        expect_identical(tryCatch(eval(case[[1]]), error = conditionMessage), case[[2]],
                         label = deparse(case[[1]])[1])
})

test_that("the help's recipe for tables of several runs and the differences from split() it names hold", {
    run_a <- data.frame(spectrum = c("s1", "s2"), mz = 1:2, intensity = 3:4)
    run_b <- data.frame(spectrum = c("s1", "s3"), mz = 5:6, intensity = 7:8)
    both <- rbind(cbind(run = "A", run_a), cbind(run = "B", run_b))
    want <- c("A.s1", "A.s2", "B.s1", "B.s3")
    expect_named(split_peaks(both, columns = list(spectrum = c("run", "spectrum"))), want)
    expect_named(split_peaks(both$mz, both$intensity,
                             by = interaction(both$run, both$spectrum, drop = TRUE, lex.order = TRUE)), want)
    # without drop = TRUE, spectra that are in neither run come back empty
    expect_length(split_peaks(both$mz, both$intensity,
                              by = interaction(both$run, both$spectrum, lex.order = TRUE)), 6L)
    # the three differences from split(x, by), on purpose
    skip_if_not_installed("bit64")
    ids <- bit64::as.integer64(c(5, -1, 5))
    expect_named(split_peaks(1:3, by = ids), c("-1", "5"))
    expect_identical(levels(factor(ids)), c("5", "-1"))
    hex <- as.hexmode(c(10, 255, 10))
    expect_length(split(1:3, hex), 2L)
    expect_identical(lengths(split(1:3, hex), use.names = FALSE), c(0L, 0L))
    expect_identical(peak_lengths(split_peaks(1:3, by = hex)), c("10" = 2L, "255" = 1L))
    # doubles named as as.character() names them, integers as numbers
    expect_named(split_peaks(1, by = 1e5), "1e+05")
    expect_named(split_peaks(1, by = 100000L), "100000")
    # a factor's unused levels, as split() keeps them
    expect_named(split_peaks(1, by = factor("a", levels = c("a", "b"))), names(split(1, factor("a", c("a", "b")))))
})
