test_that("random hostile input never gets a wrong answer, a changed input or an unbalanced stack", {
    result <- run_driver(calls = 1500, seed = 20261218, seconds = 60)
    expect_gt(result$calls, 100)
    problems <- vapply(result$failures, function(f) paste(f$routine, f$problem), "")
    expect_identical(problems, character())
})
