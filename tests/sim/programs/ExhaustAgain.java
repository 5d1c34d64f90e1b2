// Running out of stack or heap throws OutOfMemoryError to the program's handler every
// time, and a built-in error raised with the stack nearly full is still that error.
// Prints only string constants once memory is short: concatenation needs heap.
public class ExhaustAgain {
    static int zero;
    static Object[] hold = new Object[200];

    static int deepest(int n) {
        try {
            return deepest(n + 1);
        } catch (OutOfMemoryError e) {
            return n;
        }
    }

    static int probe(int n) {
        if (n == 0) {
            return 0;
        }
        return probe(n - 1) + 1;
    }

    // Divides by zero at the bottom of n calls when divisor is 0; with 1 it only recurses.
    static int divideAt(int n, int divisor) {
        if (n == 0) {
            return 1 / divisor;
        }
        return divideAt(n - 1, divisor) + 1;
    }

    static int divideCaughtAt(int n, int divisor) {
        if (n == 0) {
            try {
                return 1 / divisor;
            } catch (ArithmeticException e) {
                return -1;
            }
        }
        return divideCaughtAt(n - 1, divisor);
    }

    // The deepest recursion of one of them that fits.
    static int maxDepth(int which) {
        int low = 0, high = 10000;
        while (low < high) {
            int mid = (low + high + 1) / 2;
            boolean fits;
            try {
                if (which == 0) {
                    divideAt(mid, 1);
                } else {
                    divideCaughtAt(mid, 1);
                }
                fits = true;
            } catch (OutOfMemoryError e) {
                fits = false;
            }
            if (fits) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        return low;
    }

    public static void main(String[] args) { main(); }

    public static void main() {
        int first = deepest(0);
        int second = -1, third = -1;
        try {
            second = deepest(0);
        } catch (OutOfMemoryError e) {
            System.out.println("second: uncaught by deepest");
        }
        try {
            third = deepest(0);
        } catch (OutOfMemoryError e) {
            System.out.println("third: uncaught by deepest");
        }
        System.out.println(first > 1000 && first == second && second == third ? "deepest three times alike"
                           : "deepest differs: " + first + " " + second + " " + third);

        int maxUp = maxDepth(0), maxThere = maxDepth(1);
        int arithmetic = 0, other = 0, local = 0;
        for (int d = 0; d < 6; d++) {
            try {
                divideAt(maxUp - d, zero);
            } catch (ArithmeticException e) {
                arithmetic++;
            } catch (OutOfMemoryError e) {
                other++;
            }
            try {
                if (divideCaughtAt(maxThere - d, zero) == -1) {
                    local++;
                }
            } catch (OutOfMemoryError e) {
                other++;
            }
        }
        System.out.println("near the stack's end: " + arithmetic + " arithmetic, " + local + " caught there, " + other + " other");

        int rounds = 0;
        int k = 0;
        for (int round = 0; round < 3; round++) {
            try {
                while (k < 200) {
                    hold[k] = new int[300];
                    k++;
                }
            } catch (OutOfMemoryError e) {
                rounds++;
            }
        }
        if (rounds == 3) {
            System.out.println("heap: caught three times");
        }
        try {
            System.out.println(1 / zero);
        } catch (ArithmeticException e) {
            System.out.println("division on a full heap: arithmetic");
        } catch (OutOfMemoryError e) {
            System.out.println("division on a full heap: out of memory");
        }
        try {
            deepest(0);
            probe(9000);
        } catch (OutOfMemoryError e) {
            System.out.println("stack on a full heap: caught");
        }
        System.out.println("end");
    }
}
