/* The floor of the whole-process start benchmark: a program that does nothing, so its exec costs only the
   kernel's and the loader's share. */
int main(void) {
    return 0;
}
