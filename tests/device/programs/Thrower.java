// Prints, then divides by zero in a called method without catching it.
public class Thrower {
    public static void main() {
        System.out.println("before");
        System.out.println(divide(10, 0));
        System.out.println("after");
    }

    static int divide(int a, int b) {
        return a / b; // throws
    }
}
