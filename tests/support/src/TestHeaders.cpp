// The host of the tests' precompiled header: built for the header alone, never run.
int main() {
    return 0;
}
