// A recursion 700 deep, stopped at its top by a breakpoint.
public class DeepCalls {
    static int depth;

    static int down(int n) {
        if (n == 0) {
            depth = 700;
            return 0;
        }
        return down(n - 1) + 1;
    }

    public static void main(String[] args) { main(); }

    public static void main() {
        int result = down(700);
        System.out.println("result " + result);
    }
}
