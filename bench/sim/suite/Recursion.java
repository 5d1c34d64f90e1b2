// Calls and returns: naive Fibonacci, Takeuchi's function and Ackermann's for small
// arguments, where almost every instruction is a call, a return or their operands.
public class Recursion {
    public static void main(String[] args) {
        main();
    }

    public static void main() {
        int check = 0;
        for (int round = 0; round < 80; round++) {
            check = (check * 7 + fib(20)) & 0x7FFF;
            check = (check * 7 + tak(18, 12, 6)) & 0x7FFF;
            check = (check * 7 + ackermann(2, 100)) & 0x7FFF;
        }
        System.out.println(check);
    }

    static int fib(int n) {
        if (n < 2) {
            return n;
        }
        return fib(n - 1) + fib(n - 2);
    }

    static int tak(int x, int y, int z) {
        if (y < x) {
            return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y));
        }
        return z;
    }

    static int ackermann(int m, int n) {
        if (m == 0) {
            return n + 1;
        }
        if (n == 0) {
            return ackermann(m - 1, 1);
        }
        return ackermann(m - 1, ackermann(m, n - 1));
    }
}
