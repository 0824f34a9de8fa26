#include <cstdio>

int main() {
    std::puts("antena: the dialogue is not built yet");
    return 0;
}
