#include <cstdio>
int main() { std::puts("vellorin-headless: not built yet."); return 0; }
