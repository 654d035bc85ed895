// Moving peak data between per-spectrum vectors, per-spectrum two-column
// matrices and flat columns with per-spectrum counts.
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Writes n values of x, starting at offset from, to dst as doubles.
// Vectors of other types go through R's own coercion, so NA handling and
// coercion warnings are exactly R's. Data are read through the read-only
// pointer when R has one without materialising anything (ordinary vectors,
// wrappers around them) and through a region otherwise (compact sequences),
// so the caller's object is never expanded or duplicated.
void copy_as_real(SEXP x, R_xlen_t from, R_xlen_t n, double *dst)
{
    // Protected whether or not it is a copy, so that the PROTECT and its
    // UNPROTECT pair up without a condition a static checker cannot follow.
    SEXP real = PROTECT(TYPEOF(x) == REALSXP ? x : Rf_coerceVector(x, REALSXP));
    const double *src = static_cast<const double *>(DATAPTR_OR_NULL(real));
    if (src != NULL)
        std::memcpy(dst, src + from, n * sizeof(double));
    else
        REAL_GET_REGION(real, from, n, dst);
    UNPROTECT(1);
}

// A large new vector lies in pages that the kernel hands out one 4 KiB
// page at a time as they are first written, at a cost well above that of
// the copy into them. Advised, Linux hands out the 2 MiB-aligned interior
// of the vector 2 MiB at a time instead, which makes filling it 1.3 times
// faster at 4 MiB and nearly three times faster from 64 MiB. Below 4 MiB
// there is at most one such page, and nothing to gain. It is only advice:
// no value changes, and if the kernel does not take it (huge pages off, or
// a system without them) nothing is lost.
void advise_huge_pages(double *data, R_xlen_t n)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::uintptr_t huge = std::uintptr_t(1) << 21;
    // From 4 MiB on, the interior holds at least one whole huge page.
    if ((std::uintptr_t) n * sizeof(double) < 2 * huge)
        return;
    std::uintptr_t begin = (std::uintptr_t) data;
    std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    std::uintptr_t last = (begin + n * sizeof(double)) & ~(huge - 1);
    madvise((void *) first, last - first, MADV_HUGEPAGE);
#else
    (void) data;
    (void) n;
#endif
}

// One column of a packed matrix: the n values of x, then NA up to row nr.
void fill_column(SEXP x, R_xlen_t n, double *cell, R_xlen_t nr)
{
    if (n > 0)
        copy_as_real(x, 0, n, cell);
    std::fill(cell + n, cell + nr, NA_REAL);
}

// Reads the dim attribute of x; false unless it holds exactly two values.
// R itself only ever stores integer dims, so a dim of another type can only
// have been forged and reads as NA.
bool matrix_dims(SEXP x, int *nr, int *nc)
{
    SEXP dim = Rf_getAttrib(x, R_DimSymbol);
    if (dim == R_NilValue || LENGTH(dim) != 2)
        return false;
    if (TYPEOF(dim) == INTSXP) {
        // element access keeps a compact dim compact
        *nr = INTEGER_ELT(dim, 0);
        *nc = INTEGER_ELT(dim, 1);
    } else {
        *nr = *nc = NA_INTEGER;
    }
    return true;
}

// A coercion warning or an interrupt runs the caller's handlers in the
// middle of a call, and they may assign into a list being read: a list
// referenced once is changed in place, and an element it drops can be
// freed. Holding the inputs in a list of our own as well makes them shared,
// so R copies a list before any such change and the routine goes on reading
// what it was given, elements included.
SEXP hold(SEXP a, SEXP b)
{
    SEXP held = Rf_allocVector(VECSXP, 2);
    SET_VECTOR_ELT(held, 0, a);
    SET_VECTOR_ELT(held, 1, b);
    return held;
}

// Lets go of the inputs, so that a list the caller goes on changing is not
// copied for our sake later.
void release(SEXP held)
{
    SET_VECTOR_ELT(held, 0, R_NilValue);
    SET_VECTOR_ELT(held, 1, R_NilValue);
}

// The copy trusts dim, which an S4 slot assignment or a tampered saved file
// can set to anything, so a dim claiming more cells than exist is refused.
void refuse_forged_dims(SEXP x, R_xlen_t i, int nr, int nc)
{
    if (nr == NA_INTEGER || nc == NA_INTEGER || nr < 0 || nc < 0 ||
        (R_xlen_t) nr * nc > Rf_xlength(x))
        Rf_error("element %lld of 'peaks' has an invalid 'dim' attribute",
                 (long long) i + 1);
}

// The shape of element i of 'peaks', refused as concatenation refuses it.
void peak_dims(SEXP x, R_xlen_t i, int *nr, int *nc)
{
    if (!matrix_dims(x, nr, nc))
        Rf_error("element %lld of 'peaks' is not a matrix", (long long) i + 1);
    refuse_forged_dims(x, i, *nr, *nc);
}

// The elements of a long list lie wherever R happened to allocate them, so
// a pass that reads each one's attributes waits on memory at every step.
// Asking for the element some places ahead early lets those fetches overlap
// with the work on the current one. Its length, which a dim is checked
// against, lies 32 bytes into it, as often as not on the next cache line:
// asked for too, counting 300,000 matrices takes half the time.
inline void prefetch_ahead(SEXP list, R_xlen_t i, R_xlen_t n)
{
#if defined(__GNUC__)
    if (i + 16 < n) {
        const char *ahead = (const char *) VECTOR_ELT(list, i + 16);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + 32);
    }
#endif
}

// bit64's integer64 keeps 64-bit integers in the bits of a double vector,
// which a copy as doubles would turn into tiny or meaningless numbers.
// Other classed doubles (dates, times) are numbers, and are copied as such.
void refuse_integer64(SEXP x, R_xlen_t i, const char *arg)
{
    if (Rf_isObject(x) && Rf_inherits(x, "integer64"))
        Rf_error("element %lld of '%s' is of class \"integer64\": convert it with as.double() once bit64 is loaded (loadNamespace(\"bit64\"))",
                 (long long) i + 1, arg);
}

// Ctrl-C should stop a call on millions of spectra at once, but asking R
// for pending interrupts at every spectrum would cost more than copying a
// small one. Every 1024 spectra is a millisecond or so of work at most.
inline void check_interrupt(R_xlen_t i)
{
    if ((i & 1023) == 1023)
        R_CheckUserInterrupt();
}

} // namespace

extern "C" SEXP C_pack_peaks(SEXP mz, SEXP intensity)
{
    if (Rf_isNull(mz) && Rf_isNull(intensity))
        Rf_error("at least one of 'mz' and 'intensity' must be supplied");
    if (!Rf_isNull(mz) && TYPEOF(mz) != VECSXP)
        Rf_error("'mz' must be a list");
    if (!Rf_isNull(intensity) && TYPEOF(intensity) != VECSXP)
        Rf_error("'intensity' must be a list");
    if (!Rf_isNull(mz) && !Rf_isNull(intensity) &&
        XLENGTH(mz) != XLENGTH(intensity))
        Rf_error("'mz' and 'intensity' must have the same length");
    R_xlen_t n = Rf_isNull(mz) ? XLENGTH(intensity) : XLENGTH(mz);

    SEXP held = PROTECT(hold(mz, intensity));
    // One dimnames object is passed for every matrix of the call. R's setter
    // keeps it for the first matrix and gives each later one a shallow copy
    // of it, since it is referenced by then: what the matrices share is the
    // column-name vector. The column names go into it before their strings
    // are made, so that they are protected through it.
    SEXP dimnames = PROTECT(Rf_allocVector(VECSXP, 2));
    SET_VECTOR_ELT(dimnames, 1, Rf_allocVector(STRSXP, 2));
    SEXP colnames = VECTOR_ELT(dimnames, 1);
    SET_STRING_ELT(colnames, 0, Rf_mkChar("mz"));
    SET_STRING_ELT(colnames, 1, Rf_mkChar("intensity"));
    SEXP result = PROTECT(Rf_allocVector(VECSXP, n));

    for (R_xlen_t i = 0; i < n; i++) {
        check_interrupt(i);
        SEXP m = Rf_isNull(mz) ? R_NilValue : VECTOR_ELT(mz, i);
        SEXP it = Rf_isNull(intensity) ? R_NilValue : VECTOR_ELT(intensity, i);
        refuse_integer64(m, i, "mz");
        refuse_integer64(it, i, "intensity");
        R_xlen_t nm = Rf_isNull(m) ? 0 : XLENGTH(m);
        R_xlen_t ni = Rf_isNull(it) ? 0 : XLENGTH(it);
        R_xlen_t nr = std::max(nm, ni);
        // Matrix dimensions are ints: refuse rather than truncate.
        if (nr > INT_MAX)
            Rf_error("spectrum %lld has more than %d peaks", (long long) i + 1,
                     INT_MAX);
        SEXP peak = PROTECT(Rf_allocMatrix(REALSXP, (int) nr, 2));
        double *cell = REAL(peak);
        advise_huge_pages(cell, 2 * nr);
        fill_column(m, nm, cell, nr);
        fill_column(it, ni, cell + nr, nr);
        Rf_setAttrib(peak, R_DimNamesSymbol, dimnames);
        SET_VECTOR_ELT(result, i, peak);
        UNPROTECT(1);
    }
    release(held);
    UNPROTECT(3);
    return result;
}

extern "C" SEXP C_concat_peaks(SEXP peaks, SEXP column)
{
    if (TYPEOF(peaks) != VECSXP)
        Rf_error("'peaks' must be a list");
    int col = Rf_asInteger(column);
    if (col == NA_INTEGER || col < 0)
        Rf_error("'column' must be a non-negative integer");
    R_xlen_t n = XLENGTH(peaks);
    if (n == 0)
        return Rf_allocVector(REALSXP, 0);

    SEXP held = PROTECT(hold(peaks, R_NilValue));
    // Every shape is checked before anything is allocated or copied.
    R_xlen_t total = 0;
    for (R_xlen_t i = 0; i < n; i++) {
        check_interrupt(i);
        prefetch_ahead(peaks, i, n);
        SEXP x = VECTOR_ELT(peaks, i);
        int nr, nc;
        if (Rf_isNull(x))
            continue;
        peak_dims(x, i, &nr, &nc);
        refuse_integer64(x, i, "peaks");
        total += nr;
    }

    SEXP result = PROTECT(Rf_allocVector(REALSXP, total));
    double *out = REAL(result);
    advise_huge_pages(out, total);
    R_xlen_t pos = 0;
    for (R_xlen_t i = 0; i < n; i++) {
        check_interrupt(i);
        prefetch_ahead(peaks, i, n);
        SEXP x = VECTOR_ELT(peaks, i);
        int nr, nc;
        if (Rf_isNull(x))
            continue;
        // Held, the list cannot change under R code, but an element that is
        // a reference object (an environment given a dim) can: the shapes
        // are checked again, and the result is filled exactly or not at all.
        peak_dims(x, i, &nr, &nc);
        if (nr == 0)
            continue;
        if (col >= nc)
            Rf_error("element %lld of 'peaks' has only %d column(s)",
                     (long long) i + 1, nc);
        if (nr > total - pos)
            Rf_error("'peaks' changed during the call");
        // Columns are stored one after another; col * nr can pass 2^31.
        copy_as_real(x, (R_xlen_t) col * nr, nr, out + pos);
        pos += nr;
    }
    if (pos != total)
        Rf_error("'peaks' changed during the call");
    release(held);
    UNPROTECT(2);
    return result;
}

extern "C" SEXP C_peak_lengths(SEXP peaks)
{
    if (TYPEOF(peaks) != VECSXP)
        Rf_error("'peaks' must be a list");
    R_xlen_t n = XLENGTH(peaks);

    SEXP held = PROTECT(hold(peaks, R_NilValue));
    SEXP counts = PROTECT(Rf_allocVector(INTSXP, n));
    int *count = INTEGER(counts);
    for (R_xlen_t i = 0; i < n; i++) {
        int nr, nc;
        check_interrupt(i);
        prefetch_ahead(peaks, i, n);
        SEXP x = VECTOR_ELT(peaks, i);
        // A forged dim would count peaks that concatenation refuses to
        // read: it is refused here too, so that counts and columns agree.
        count[i] = 0;
        if (matrix_dims(x, &nr, &nc)) {
            refuse_forged_dims(x, i, nr, nc);
            count[i] = nr;
        }
    }
    release(held);
    UNPROTECT(2);
    return counts;
}
