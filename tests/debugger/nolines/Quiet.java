// Compiled without line tables, as a library built without debug information is.
public class Quiet {
    static int twice(int n) {
        int m = n + n;
        return m;
    }
}
