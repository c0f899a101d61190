// An empty entry point: the program ends at once, returning 0.
int main(){}
