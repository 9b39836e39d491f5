// What LeakSanitizer passes over in every fuzz driver and in the tests of scripts/sanitize.sh: the leaks
// inside the toolkits, named by the toolkit functions that allocate what they drop, so that a molecule the
// engine forgets to free is still reported.

// The toolkits' libraries are built without frame pointers: the fast unwinder stops at their first frame, so
// a leak inside them could be told only by its library. Stacks are taken in full instead.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

// RDKit 2022.09's MOL block reader drops what it was building when it throws on a malformed block: the
// molecule of MolDataStreamToMol, and the atoms, bonds and queries its line readers make. The engine takes
// every molecule the reader returns into a unique_ptr at once, so none of its own leaks hides behind that
// frame. The line readers are internal to the stripped library, so their allocations name no function but
// the connection-table readers above them, which the check before parsing also calls, and which also set
// aside the coordinates that check must free: only the fuzz drivers, whose malformed blocks reach the line
// readers' leaks, pass over those frames; the tests run without, and their refused blocks show that the check
// frees the coordinates.
//
// Qt's font system keeps what fontconfig gives it for the life of the process and never frees it: the
// configuration loaded with the font database, and the match patterns of the fallback fonts of each font
// engine it caches.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:RDKit::MolDataStreamToMol\n"
#ifdef VORLANE_FUZZ_DRIVER
           "leak:RDKit::FileParserUtils::ParseV2000CTAB\n"
           "leak:RDKit::FileParserUtils::ParseV3000CTAB\n"
#endif
           "leak:FcInitLoadConfigAndFonts\n"
           "leak:QFontEngineMultiFontConfig::getMatchPatternForFallback\n";
}
