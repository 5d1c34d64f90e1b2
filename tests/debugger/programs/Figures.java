// A file that holds a second, non-public class, for the session tests: breakpoints and
// steps in that class name this file; main catches what one of its calls throws.
public class Figures {
    public static void main() {
        Box box = new Box(3); // make
        int area = box.area(); // area
        try {
            Box.check(-1); // throws
            area = 0; // skipped
        } catch (IllegalArgumentException e) { // catch
            area = -area; // handler
        }
        System.out.println("area " + area); // print
    }
}

class Box {
    int side;

    Box(int side) {
        this.side = side; // init
    }

    int area() {
        return side * side; // inside
    }

    static void check(int size) {
        if (size <= 0) { // check
            throw new IllegalArgumentException(); // throw
        }
    }
}
