// OpenAL Soft is not built with ThreadSanitizer: it hands property updates to its mixer thread
// through atomics the sanitizer cannot see, so the races it reports inside that library are not
// races of ours. Read by ThreadSanitizer at start-up; unused in other builds.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libopenal.so\n";
}
