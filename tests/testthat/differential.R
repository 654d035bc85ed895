# The differential test in a session of its own, whose library path the
# test sets: run by test-grouping.R as
#   Rscript differential.R LIBRARY
# Prints the cases that differ from split(), then "done".
library(Velkora, lib.loc = commandArgs(trailingOnly = TRUE)[1L])
source("helper-differential.R")
collate <- suppressWarnings(Sys.setlocale("LC_COLLATE", "en_US.UTF-8"))
set.seed(41)
used <- velkora_accelerators()
cat(c(sprintf("collapse %s, vctrs %s, collating in %s", used$used[1L], used$used[2L],
              if (nzchar(collate)) collate else Sys.getlocale("LC_COLLATE")),
      used$advice, differential_wrong(), "done"), sep = "\n")
