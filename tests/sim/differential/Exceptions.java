// Exceptions: caught, rethrown, finally in every way out, built-in errors, our own.
public class Exceptions {
    public static void main(String[] args) { main(); }

    static int depth;

    static int divide(int a, int b) { return a / b; }

    static String kind(int what) {
        try {
            switch (what) {
            case 0: return "ok " + divide(10, 2);
            case 1: return "never " + divide(1, 0);
            case 2: { int[] a = new int[2]; a[2] = 1; return "never"; }
            case 3: { int[] a = new int[-1]; return "never" + a.length; }
            case 4: { String s = null; return "never" + s.length(); }
            case 5: { Holder h = null; return "never" + h.value; }
            case 6: throw new Problem("mine");
            case 7: { byte[] b = new byte[3]; return "never" + b[-1]; }
            case 8: { int[] n = null; return "never" + n.length; }
            default: return "default";
            }
        } catch (ArithmeticException e) {
            return "arithmetic";
        } catch (ArrayIndexOutOfBoundsException e) {
            return "index";
        } catch (NegativeArraySizeException e) {
            return "negative size";
        } catch (NullPointerException e) {
            return "null";
        } catch (Problem e) {
            return "problem " + e.getMessage();
        }
    }

    static String withFinally(int what) {
        StringBuffer log = new StringBuffer();
        try {
            log.append("try ");
            if (what == 1) {
                return log.append("return ").toString();
            }
            if (what == 2) {
                throw new Problem("two");
            }
            log.append("end ");
        } catch (Problem e) {
            log.append("caught ");
        } finally {
            log.append("finally");
        }
        return log.toString();
    }

    static void rethrow() throws Problem {
        try {
            divide(1, 0);
        } catch (ArithmeticException e) {
            throw new Problem("from arithmetic");
        }
    }

    static int nested() {
        int r = 0;
        try {
            try {
                r += 1;
                throw new Problem("inner");
            } finally {
                r += 10;
            }
        } catch (Problem e) {
            r += 100;
        }
        try {
            r += deep(5);
        } catch (RuntimeException e) {
            r += 1000 + depth;
        }
        return r;
    }

    static int deep(int n) {
        depth = n;
        if (n == 0) throw new RuntimeException();
        return deep(n - 1) + 1;
    }

    public static void main() {
        for (int i = 0; i <= 9; i++) {
            System.out.println(i + ": " + kind(i));
        }
        for (int i = 0; i <= 2; i++) {
            System.out.println(withFinally(i));
        }
        try {
            rethrow();
        } catch (Problem e) {
            System.out.println("rethrown " + e.getMessage());
        }
        System.out.println("nested " + nested());
        try {
            throw new Problem(null);
        } catch (RuntimeException e) {
            System.out.println("as runtime " + e.getMessage());
        }
        try {
            Object o = new Problem("x");
            throw (RuntimeException) o;
        } catch (Throwable t) {
            System.out.println("any " + (t instanceof Problem));
        }
        System.out.println("done");
    }
}

class Problem extends RuntimeException {
    Problem(String message) { super(message); }
}

class Holder {
    int value;
}
