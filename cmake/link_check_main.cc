// Built, never run: see TavelLinkCheck.cmake.
int main() { return 0; }
