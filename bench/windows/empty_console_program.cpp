// The floor for a program under Wine: starts, writes one line to the console, ends.
#include <cstdio>

int main() {
    std::puts("ready");
    return 0;
}
