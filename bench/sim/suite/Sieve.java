// The sieve of Eratosthenes over a boolean[], many times: byte element loads and
// stores in tight loops. Prints the primes found, summed over the rounds.
public class Sieve {
    static final int N = 8000;

    public static void main(String[] args) {
        main();
    }

    public static void main() {
        boolean[] composite = new boolean[N];
        int total = 0;
        for (int round = 0; round < 1500; round++) {
            for (int i = 0; i < N; i++) {
                composite[i] = false;
            }
            int count = 0;
            for (int i = 2; i < N; i++) {
                if (!composite[i]) {
                    count++;
                    for (int j = i + i; j < N; j += i) {
                        composite[j] = true;
                    }
                }
            }
            total = (total + count) & 0x7FFF;
        }
        System.out.println(total);
    }
}
