test_that("every help page renders clean text and links only to pages that exist", {
    db <- tools::Rd_db("Velkora")
    skip_if(length(db) == 0, "help pages are not installed")
    aliases <- unlist(lapply(db, tools:::.Rd_get_metadata, "alias"))
    expect_true(all(c("Velkora", "Velkora-package", "pack_peaks", "split_peaks") %in% aliases))
    for (page in names(db)) {
        rd <- db[[page]]
        expect_identical(as.character(tools::checkRd(rd)), character(), label = page)
        text <- paste(capture.output(tools::Rd2txt(rd, options = list(underline_titles = FALSE))),
                      collapse = "\n")
        # Markdown that was not turned into Rd shows as backticks or [links()]
        expect_false(grepl("`", text, fixed = TRUE), label = paste(page, "has a backtick"))
        expect_false(grepl("\\[[[:alnum:]_.:]+(\\(\\))?\\]", text), label = paste(page, "has a [link]"))
        links <- tools:::.Rd_get_xrefs(rd)
        expect_true("\\seealso" %in% tools:::RdTags(rd), label = paste(page, "has a See Also"))
        for (i in seq_len(nrow(links))) {
            # \link[=topic]{text}, \link[pkg:topic]{text} or \link{topic}
            anchor <- links[i, "Anchor"]
            topic <- if (startsWith(anchor, "=")) substring(anchor, 2L)
                     else if (grepl(":", anchor)) sub(".*:", "", anchor)
                     else links[i, "Target"]
            package <- if (nzchar(anchor) && !startsWith(anchor, "=")) sub(":.*", "", anchor)
            found <- topic %in% aliases || length(utils::help((topic), package = (package))) > 0
            expect_true(found, label = sprintf("the link from %s to %s", page, topic))
        }
    }
})

test_that("the overview has a Description of its own, and each function page names the base R way", {
    db <- tools::Rd_db("Velkora")
    skip_if(length(db) == 0, "help pages are not installed")
    text_of <- function(rd, section) {
        part <- Filter(function(x) identical(attr(x, "Rd_tag"), section), rd)
        paste(trimws(unlist(part)), collapse = " ")
    }
    description <- trimws(text_of(db[["Velkora-package.Rd"]], "\\description"))
    expect_false(endsWith(description, ":"))
    expect_match(description, "several times faster", fixed = TRUE)
    base_ways <- list(pack_peaks = "Map", peak_lengths = "lengths", concat_peaks = "unlist",
                      flatten_peaks = "unlist", split_peaks = "split", peak_table = "stack",
                      as_mass_peaks = "lapply")
    for (page in names(base_ways)) {
        links <- tools:::.Rd_get_xrefs(db[[paste0(page, ".Rd")]])
        expect_true(paste0("=", base_ways[[page]]) %in% links[, "Anchor"],
                    label = paste(page, "links to", base_ways[[page]]))
    }
})
