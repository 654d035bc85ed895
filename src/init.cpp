// The table of .Call routines that R registers when it loads the library.
#ifndef R_NO_REMAP
#define R_NO_REMAP
#endif
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>

extern "C" {
SEXP C_pack_peaks(SEXP mz, SEXP intensity);
SEXP C_concat_peaks(SEXP peaks, SEXP column);
SEXP C_peak_lengths(SEXP peaks);
}

// R keeps every entry point as a DL_FUNC and calls it with the registered
// number of arguments; the detour through void (*)(void) marks the cast as
// intended for compilers that check function casts.
#define CALLDEF(name, n) {#name, (DL_FUNC) (void (*)(void)) &name, n}

static const R_CallMethodDef call_routines[] = {
    CALLDEF(C_pack_peaks,   2),
    CALLDEF(C_concat_peaks, 2),
    CALLDEF(C_peak_lengths, 1),
    {NULL, NULL, 0}
};

extern "C" void R_init_Velkora(DllInfo *dll)
{
    R_registerRoutines(dll, NULL, call_routines, NULL, NULL);
    R_useDynamicSymbols(dll, FALSE);
    R_forceSymbols(dll, TRUE);
}
