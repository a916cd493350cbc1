/* A Windows program that does nothing: what starting a process under Wine
   costs, which every vfhost command pays before its own work. */
int main(void) {
    return 0;
}
