// Static initializers of several classes, run before main uses them.
public class StaticInit {
    static int[] squares = new int[10];
    static String greeting;
    static final String CONSTANT = "constant";

    static {
        for (int i = 0; i < squares.length; i++) {
            squares[i] = i * i;
        }
        greeting = "hello " + squares[3];
    }

    public static void main(String[] args) { main(); }

    public static void main() {
        System.out.println(greeting + " " + squares[9] + " " + CONSTANT);
        System.out.println(Table.lookup(3) + " " + Table.size + " " + Config.name + " " + Config.limit);
        Config.limit++;
        System.out.println(Config.limit);
    }
}

class Table {
    static int size;
    static int[] data;

    static {
        size = 5;
        data = new int[size];
        for (int i = 0; i < size; i++) {
            data[i] = 100 - i;
        }
    }

    static int lookup(int i) { return data[i]; }
}

class Config {
    static String name = "cfg";
    static int limit = 41;
}
