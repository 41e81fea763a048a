/* A library for the loader's tests: one export whose answer tells which copy was loaded. */
#ifdef _WIN32
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif

static int calls;

EXPORT int PROBECOUNT(void) { return ++calls; }
