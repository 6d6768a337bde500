// A library for the dynamic-loading tests to load.
extern "C" __attribute__((visibility("default"))) int dynlib_sample_twice(int value) { return 2 * value; }
