// A do-nothing program whose only use is the file version the build gives it (or not).
int main() {
    return 0;
}
