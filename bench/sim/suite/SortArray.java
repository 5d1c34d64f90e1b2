// Sorting a static int[] by insertion, through small static helpers (compare and
// swap), over fresh pseudo-random data each round. Prints a hash of the sorted data.
public class SortArray {
    static final int N = 300;
    static int[] data = new int[N];
    static int seed = 12345;

    public static void main(String[] args) {
        main();
    }

    public static void main() {
        int hash = 0;
        for (int round = 0; round < 150; round++) {
            fill();
            sort();
            for (int i = 0; i < N; i += 7) {
                hash = (hash * 31 + data[i]) & 0x7FFF;
            }
        }
        System.out.println(hash);
    }

    static int next() {
        seed = (seed * 109 + 89) & 0x3FFF;
        return seed;
    }

    static void fill() {
        for (int i = 0; i < N; i++) {
            data[i] = next();
        }
    }

    static boolean greater(int i, int j) {
        return data[i] > data[j];
    }

    static void swap(int i, int j) {
        int t = data[i];
        data[i] = data[j];
        data[j] = t;
    }

    static void sort() {
        for (int i = 1; i < N; i++) {
            for (int j = i; j > 0 && greater(j - 1, j); j--) {
                swap(j - 1, j);
            }
        }
    }
}
