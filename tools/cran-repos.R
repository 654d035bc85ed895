# Prints the CRAN repository that this machine's R is set to use, from
# getOption("repos") (R's Rprofile, site or user), or fails saying how to
# set one.
repos <- getOption("repos")
cran <- if ("CRAN" %in% names(repos)) repos[["CRAN"]] else NA_character_
if (is.na(cran) || !nzchar(cran) || cran == "@CRAN@") {
    message("no CRAN repository is set: set options(repos = c(CRAN = ...)) in an ",
            "Rprofile, or give make CRAN=...")
    quit(status = 1)
}
cat(cran)
