// Walks a loop that calls into another class in another file, for the session tests:
// each marked line is a place to stop on, to step from, or to break on.
public class Walker {
    static int total;

    public static void main() {
        int sum = 0; // first
        for (int i = 1; i <= 3; i++) { // loop
            // nothing to run here // comment
            sum = Counter.bump(sum, i); // call
            total = sum; // after
        }
        Counter.note(); // note
        System.out.println("total " + total); // print
    }
}
