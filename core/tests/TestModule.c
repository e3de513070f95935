/* Takes no input and gives the constant 42 on every call. */
int core_test_module_answer(void) { return 42; }
