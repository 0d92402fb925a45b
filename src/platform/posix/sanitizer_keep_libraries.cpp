// Sanitizer builds only: libraries are never unloaded. SDL_Quit makes the GL library unload the
// driver it loaded, and the leak checker, which runs at process exit, would then meet the driver's
// process-lifetime blocks with no module to name, so its suppressions could not match them. The
// executables export this dlclose (see the top-level CMakeLists.txt), which the GL library's
// calls then reach instead of the C library's.
#ifdef SYLVARA_SANITIZE_BUILD

// Named on the link line so that the linker takes this file from the library.
extern "C" {
int sylvaraKeepLibrariesMapped = 1;
}

extern "C" int dlclose(void*)
{
    return 0;
}

#endif
