// libFuzzer harness: embeds R once, turns each input into R objects and
// calls the three routines on them inside R's top-level error protection.
// Errors are expected; crashes and sanitizer reports are what it looks for.
//
// The bytes are read as a small grammar of R objects rather than passed to
// unserialize(): R's own unserializer is not built for arbitrary bytes, and
// the fuzzer is meant to find faults here, not there. The grammar reaches
// every object shape a tampered saved file can produce for these routines,
// dims that lie about the data included.
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <R.h>
#include <Rinternals.h>
#include <Rembedded.h>
#define CSTACK_DEFNS
#include <Rinterface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
SEXP C_pack_peaks(SEXP mz, SEXP intensity);
SEXP C_concat_peaks(SEXP peaks, SEXP column);
SEXP C_peak_lengths(SEXP peaks);
}

namespace {

struct Reader {
    const uint8_t *data;
    size_t size, pos;
};

unsigned byte(Reader *r)
{
    return r->pos < r->size ? r->data[r->pos++] : 0;
}

int int32(Reader *r)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
        v = (v << 8) | byte(r);
    int out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

R_xlen_t length_of(Reader *r)
{
    static const R_xlen_t lengths[] = {0, 1, 2, 16, 17, 100, 3000};
    unsigned b = byte(r);
    return b < 200 ? lengths[b % 7] : (R_xlen_t) (b - 200) * 37;
}

double real_value(unsigned b)
{
    static const double specials[] = {0, 1, -1, 1e308, -0.0, 0.5};
    switch (b % 10) {
    case 0: return NA_REAL;
    case 1: return R_NaN;
    case 2: return R_PosInf;
    case 3: return R_NegInf;
    default: return b < 100 ? specials[b % 6] : b / 7.0;
    }
}

SEXP eval_call(const char *fun, SEXP arg)
{
    SEXP call = PROTECT(Rf_lang2(Rf_install(fun), arg));
    SEXP value = Rf_eval(call, R_BaseEnv);
    UNPROTECT(1);
    return value;
}

SEXP object(Reader *r, int depth);

// A vector whose dim attribute is set directly, past dim<-'s checks.
SEXP forged(Reader *r, int depth)
{
    SEXP x = PROTECT(object(r, depth + 1));
    if (!Rf_isVector(x) || x == R_NilValue || MAYBE_SHARED(x)) {
        UNPROTECT(1);
        return x;
    }
    int k = 1 + byte(r) % 3;
    SEXP dim = PROTECT(Rf_allocVector(INTSXP, k));
    for (int i = 0; i < k; i++)
        INTEGER(dim)[i] = byte(r) % 2 ? (int) (byte(r) % 40) - 4 : int32(r);
    SET_ATTRIB(x, Rf_cons(dim, ATTRIB(x)));
    SET_TAG(ATTRIB(x), R_DimSymbol);
    UNPROTECT(2);
    return x;
}

SEXP object(Reader *r, int depth)
{
    unsigned op = byte(r) % 12;
    R_xlen_t n = length_of(r);
    SEXP x;
    switch (op) {
    case 0:
        return R_NilValue;
    case 1:
        x = PROTECT(Rf_allocVector(REALSXP, n));
        for (R_xlen_t i = 0; i < n; i++)
            REAL(x)[i] = real_value(byte(r));
        break;
    case 2:
        x = PROTECT(Rf_allocVector(INTSXP, n));
        for (R_xlen_t i = 0; i < n; i++) {
            unsigned b = byte(r);
            INTEGER(x)[i] = b == 0 ? NA_INTEGER : (int) b - 128;
        }
        break;
    case 3:
        x = PROTECT(Rf_allocVector(LGLSXP, n));
        for (R_xlen_t i = 0; i < n; i++)
            LOGICAL(x)[i] = byte(r) % 3 == 2 ? NA_LOGICAL : byte(r) % 2;
        break;
    case 4: {
        static const char *strings[] = {"1", "2.5", "x", "", "-1e5"};
        x = PROTECT(Rf_allocVector(STRSXP, n));
        for (R_xlen_t i = 0; i < n; i++) {
            unsigned b = byte(r) % 6;
            SET_STRING_ELT(x, i, b == 5 ? NA_STRING : Rf_mkChar(strings[b]));
        }
        break;
    }
    case 5:
        x = PROTECT(Rf_allocVector(RAWSXP, n));
        for (R_xlen_t i = 0; i < n; i++)
            RAW(x)[i] = (Rbyte) byte(r);
        break;
    case 6:
    case 7: {
        if (depth > 3)
            return R_NilValue;
        R_xlen_t k = byte(r) % 6;
        x = PROTECT(Rf_allocVector(VECSXP, k));
        for (R_xlen_t i = 0; i < k; i++)
            SET_VECTOR_ELT(x, i, object(r, depth + 1));
        break;
    }
    case 8: {
        int nr = byte(r) % 30, nc = byte(r) % 4;
        x = PROTECT(Rf_allocMatrix(byte(r) % 2 ? REALSXP : INTSXP, nr, nc));
        if (TYPEOF(x) == REALSXP)
            for (R_xlen_t i = 0; i < XLENGTH(x); i++)
                REAL(x)[i] = real_value(byte(r));
        else
            for (R_xlen_t i = 0; i < XLENGTH(x); i++)
                INTEGER(x)[i] = (int) byte(r) - 100;
        break;
    }
    case 9:
        return depth > 3 ? R_NilValue : forged(r, depth);
    case 10: {
        // compact sequences, now and then longer than a matrix can hold
        double len = byte(r) == 255 ? 2147483650.0 : (double) n;
        x = PROTECT(eval_call("seq_len", Rf_ScalarReal(len)));
        if (byte(r) % 2)
            x = eval_call("as.double", x);
        UNPROTECT(1);
        return x;
    }
    default:
        switch (byte(r) % 4) {
        case 0: return R_GlobalEnv;
        case 1: return Rf_install("mz");
        case 2: return R_BaseNamespace;
        default: return Rf_mkChar("intensity");
        }
    }
    UNPROTECT(1);
    return x;
}

void run_one(void *data)
{
    Reader *r = static_cast<Reader *>(data);
    unsigned routine = byte(r) % 3;
    SEXP a = PROTECT(object(r, 0));
    SEXP b = PROTECT(byte(r) % 2 ? object(r, 0)
                                 : Rf_ScalarInteger((int) (byte(r) % 4) - 1));
    switch (routine) {
    case 0: C_pack_peaks(a, b); break;
    case 1: C_concat_peaks(a, b); break;
    default: C_peak_lengths(a); break;
    }
    UNPROTECT(2);
}

void set_option(const char *name, SEXP value)
{
    SEXP call = PROTECT(Rf_lang2(Rf_install("options"), value));
    SET_TAG(CDR(call), Rf_install(name));
    Rf_eval(call, R_GlobalEnv);
    UNPROTECT(1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("R_HOME", R_HOME_DIR, 0);
    char arg0[] = "R", arg1[] = "--vanilla", arg2[] = "--silent";
    char *argv[] = {arg0, arg1, arg2};
    // A crash must reach the sanitizers and libFuzzer, which report it and
    // stop; R's own handler would ask on stdin what to do, for ever in CI.
    R_SignalHandlers = 0;
    Rf_initEmbeddedR(3, argv);
    // the sanitizers' frames are larger than R's stack check expects
    R_CStackLimit = (uintptr_t) -1;
    set_option("show.error.messages", Rf_ScalarLogical(FALSE));
    set_option("warn", Rf_ScalarInteger(-1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader r = {data, size, 0};
    R_ToplevelExec(run_one, &r);
    return 0;
}
