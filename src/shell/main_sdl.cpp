#include <cstdio>
int main() { std::puts("Vellorin: the window is not built yet."); return 0; }
