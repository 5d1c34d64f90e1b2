// Recursive calls: deep enough to need many frames, small enough for 32 KB.
public class Recursion {
    public static void main(String[] args) { main(); }

    static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
    static int gcd(int a, int b) { return b == 0 ? a : gcd(b, a % b); }
    static int ackermann(int m, int n) {
        if (m == 0) return n + 1;
        if (n == 0) return ackermann(m - 1, 1);
        return ackermann(m - 1, ackermann(m, n - 1));
    }
    static int hanoi(int n, int from, int to, int via) {
        if (n == 0) return 0;
        return hanoi(n - 1, from, via, to) + 1 + hanoi(n - 1, via, to, from);
    }
    static int depth(int n) { return n == 0 ? 0 : 1 + depth(n - 1); }
    static boolean isEven(int n) { return n == 0 || isOdd(n - 1); }
    static boolean isOdd(int n) { return n != 0 && isEven(n - 1); }

    public static void main() {
        System.out.println(fib(20) + " " + gcd(1071, 462) + " " + ackermann(2, 3) + " " + hanoi(10, 1, 3, 2));
        System.out.println(depth(500) + " " + isEven(101) + " " + isOdd(101));
        Node list = null;
        for (int i = 0; i < 50; i++) {
            list = new Node(i, list);
        }
        System.out.println(list.sum() + " " + list.length());
    }
}

class Node {
    int value;
    Node next;
    Node(int value, Node next) {
        this.value = value;
        this.next = next;
    }
    int sum() { return value + (next == null ? 0 : next.sum()); }
    int length() { return 1 + (next == null ? 0 : next.length()); }
}
