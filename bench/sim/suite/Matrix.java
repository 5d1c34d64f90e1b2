// Arithmetic over int[] with computed indexes: a product of two matrices kept in flat
// arrays (row * n + column), repeated with one input changed each round. Prints a hash
// of the results.
public class Matrix {
    public static void main(String[] args) {
        main();
    }

    public static void main() {
        int n = 24;
        int[] x = new int[n * n];
        int[] y = new int[n * n];
        int[] z = new int[n * n];
        for (int i = 0; i < n * n; i++) {
            x[i] = i % 7;
            y[i] = i % 5;
        }
        int check = 0;
        for (int round = 0; round < 1500; round++) {
            for (int i = 0; i < n; i++) {
                for (int j = 0; j < n; j++) {
                    int s = 0;
                    for (int k = 0; k < n; k++) {
                        s += x[i * n + k] * y[k * n + j];
                    }
                    z[i * n + j] = s;
                }
            }
            check = (check * 3 + z[round % (n * n)]) & 0x7FFF;
            x[round % (n * n)] = check & 7;
        }
        System.out.println(check);
    }
}
