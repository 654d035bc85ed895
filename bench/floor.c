/* The least work any implementation of packing and of taking a column must
 * do, to measure the package against: fresh R vectors filled by block
 * copies, and nothing else. Built with R CMD SHLIB by make bench; not part
 * of the package. Inputs are trusted to be double vectors. */
#include <stdint.h>
#include <string.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <R.h>
#include <Rinternals.h>

/* One n x 2 double matrix per spectrum, both columns block-copied. A
 * dimnames list other than NULL is set on each matrix through R's setter,
 * as packing must, to show how much of packing's time over the floor is
 * that setter's. */
SEXP floor_pack(SEXP mz, SEXP intensity, SEXP dimnames)
{
    R_xlen_t n = XLENGTH(mz);
    SEXP result = PROTECT(Rf_allocVector(VECSXP, n));
    for (R_xlen_t i = 0; i < n; i++) {
        SEXP m = VECTOR_ELT(mz, i), it = VECTOR_ELT(intensity, i);
        R_xlen_t nr = XLENGTH(m);
        SEXP peak = Rf_allocMatrix(REALSXP, (int) nr, 2);
        SET_VECTOR_ELT(result, i, peak);
        memcpy(REAL(peak), REAL_RO(m), nr * sizeof(double));
        memcpy(REAL(peak) + nr, REAL_RO(it), nr * sizeof(double));
        if (dimnames != R_NilValue)
            Rf_setAttrib(peak, R_DimNamesSymbol, dimnames);
    }
    UNPROTECT(1);
    return result;
}

/* Advises huge pages for the 2 MiB-aligned interior of n doubles at data,
 * whatever their size. */
static void advise_huge_pages(double *data, R_xlen_t n)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    uintptr_t huge = (uintptr_t) 1 << 21, begin = (uintptr_t) data;
    uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    uintptr_t last = (begin + n * sizeof(double)) & ~(huge - 1);
    if (first < last)
        madvise((void *) first, last - first, MADV_HUGEPAGE);
#endif
}

/* A fresh double vector as long as x, filled by one block copy; with
 * 'hint' TRUE, huge pages are advised for it first. */
SEXP floor_column(SEXP x, SEXP hint)
{
    R_xlen_t n = XLENGTH(x);
    SEXP result = PROTECT(Rf_allocVector(REALSXP, n));
    if (Rf_asLogical(hint))
        advise_huge_pages(REAL(result), n);
    memcpy(REAL(result), REAL_RO(x), n * sizeof(double));
    UNPROTECT(1);
    return result;
}

/* Splitting flat columns: one n x 2 matrix per spectrum, its two columns
 * block-copied from the flat ones, with its dimnames set through R's setter
 * as the result must have them. Lengths are trusted to be integers that
 * add up to the columns' length. */
SEXP floor_split(SEXP mz, SEXP intensity, SEXP lengths, SEXP dimnames)
{
    R_xlen_t n = XLENGTH(lengths), pos = 0;
    const int *len = INTEGER_RO(lengths);
    SEXP result = PROTECT(Rf_allocVector(VECSXP, n));
    for (R_xlen_t i = 0; i < n; i++) {
        SEXP peak = Rf_allocMatrix(REALSXP, len[i], 2);
        SET_VECTOR_ELT(result, i, peak);
        memcpy(REAL(peak), REAL_RO(mz) + pos, len[i] * sizeof(double));
        memcpy(REAL(peak) + len[i], REAL_RO(intensity) + pos, len[i] * sizeof(double));
        Rf_setAttrib(peak, R_DimNamesSymbol, dimnames);
        pos += len[i];
    }
    UNPROTECT(1);
    return result;
}

/* A peak table: three fresh columns as long as all peaks, the spectrum
 * codes filled in and both value columns block-copied from each matrix;
 * no names, no class. Elements are trusted to be two-column double
 * matrices. */
SEXP floor_table(SEXP peaks)
{
    R_xlen_t n = XLENGTH(peaks), total = 0, pos = 0;
    for (R_xlen_t i = 0; i < n; i++)
        total += Rf_nrows(VECTOR_ELT(peaks, i));
    SEXP result = PROTECT(Rf_allocVector(VECSXP, 3));
    SET_VECTOR_ELT(result, 0, Rf_allocVector(INTSXP, total));
    SET_VECTOR_ELT(result, 1, Rf_allocVector(REALSXP, total));
    SET_VECTOR_ELT(result, 2, Rf_allocVector(REALSXP, total));
    int *spectrum = INTEGER(VECTOR_ELT(result, 0));
    double *mz = REAL(VECTOR_ELT(result, 1)), *intensity = REAL(VECTOR_ELT(result, 2));
    for (R_xlen_t i = 0; i < n; i++) {
        SEXP peak = VECTOR_ELT(peaks, i);
        R_xlen_t nr = Rf_nrows(peak);
        for (R_xlen_t j = 0; j < nr; j++)
            spectrum[pos + j] = (int) i + 1;
        memcpy(mz + pos, REAL_RO(peak), nr * sizeof(double));
        memcpy(intensity + pos, REAL_RO(peak) + nr, nr * sizeof(double));
        pos += nr;
    }
    UNPROTECT(1);
    return result;
}
