// Compute-heavy work for the machine benchmark: loops, arrays, calls, objects. Every
// value stays within 16 bits, so the module and the JDK compute the same.
public class Compute {
    public static void main(String[] args) {
        int repetitions = args.length > 0 ? Integer.parseInt(args[0]) : 1;
        int check = 0;
        for (int r = 0; r < repetitions; r++) {
            check = check ^ work();
        }
        System.out.println(check);
    }

    public static void main() {
        System.out.println(work());
    }

    static int work() {
        return sieve(6000) + sort(120) + fib(16) + matrix(10) + shapes(300);
    }

    static int sieve(int n) {
        boolean[] composite = new boolean[n];
        int count = 0;
        for (int i = 2; i < n; i++) {
            if (!composite[i]) {
                count++;
                for (int j = i + i; j < n; j += i) {
                    composite[j] = true;
                }
            }
        }
        return count;
    }

    static int sort(int n) {
        int[] a = new int[n];
        int seed = 12345;
        for (int i = 0; i < n; i++) {
            seed = (seed * 109 + 89) & 0x3FFF;
            a[i] = seed;
        }
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n - 1 - i; j++) {
                if (a[j] > a[j + 1]) {
                    int t = a[j];
                    a[j] = a[j + 1];
                    a[j + 1] = t;
                }
            }
        }
        return a[n / 2] & 0xFF;
    }

    static int fib(int n) {
        return n < 2 ? n : fib(n - 1) + fib(n - 2);
    }

    static int matrix(int n) {
        int[] a = new int[n * n];
        int[] b = new int[n * n];
        int[] c = new int[n * n];
        for (int i = 0; i < n * n; i++) {
            a[i] = i % 7;
            b[i] = i % 5;
        }
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                int s = 0;
                for (int k = 0; k < n; k++) {
                    s += a[i * n + k] * b[k * n + j];
                }
                c[i * n + j] = s;
            }
        }
        return c[n * n - 1];
    }

    static int shapes(int n) {
        int total = 0;
        Shape square = new Square(3);
        Shape line = new Line(4);
        for (int i = 0; i < n; i++) {
            total = (total + square.size() + line.size()) & 0x7FFF;
        }
        return total & 0xFF;
    }
}

abstract class Shape {
    abstract int size();
}

class Square extends Shape {
    int side;
    Square(int side) { this.side = side; }
    int size() { return side * side; }
}

class Line extends Shape {
    int length;
    Line(int length) { this.length = length; }
    int size() { return length; }
}
