// Carries the tests' precompiled header (CMakeLists.txt); it runs nothing.
int main() { return 0; }
