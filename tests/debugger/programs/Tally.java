// Known counts for coverage and profiles: the loop's body runs five times, its condition
// six, add five times, report once; never is never called.
public class Tally {
    static int total;

    public static void main() {
        for (int i = 0; i < 5; i++) { // loop
            total = add(total, i); // body
        }
        report(); // report
    }

    static int add(int a, int b) {
        return a + b; // add
    }

    static void report() {
        if (total > 100) { // check
            never(); // skipped
        }
        System.out.println(total); // print
    }

    static void never() {
        total = 0; // never
    }
}
