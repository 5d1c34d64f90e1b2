// The called side of Walker.
public class Counter {
    static int calls;

    static int bump(int sum, int i) {
        calls++; // enter
        return sum + i; // add
    }

    static void note() {
        calls = calls + 100; // noted
    }
}
