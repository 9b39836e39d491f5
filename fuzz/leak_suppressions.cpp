// Leaks that LeakSanitizer is to pass over in every driver.

// RDKit 2022.09's MOL block parser leaks the molecule and bond queries it was building when it throws on a
// malformed block; the InChI library leaks a few kilobytes on some texts it refuses.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libRDKitFileParsers.so\nleak:makeBondIsInRingQuery\nleak:libinchi.so\n";
}
