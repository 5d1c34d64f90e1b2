// Strings and a StringBuffer: a buffer reused for every line (the module has no garbage
// collector), appends of constants, numbers and characters, then the text read back by
// charAt, length, indexOf and equals. Prints a hash of the texts.
public class Strings {
    static final String[] WORDS = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};

    public static void main(String[] args) {
        main();
    }

    public static void main() {
        StringBuffer line = new StringBuffer(64);
        int hash = 0;
        int matches = 0;
        for (int round = 0; round < 20; round++) {
        for (int i = 0; i < 3000; i++) {
            line.setLength(0);
            String word = WORDS[i % WORDS.length];
            line.append(word).append('-').append(i).append(':').append(i * 7 % 1000);
            int n = line.length();
            for (int k = 0; k < n; k++) {
                hash = (hash * 31 + line.charAt(k)) & 0x7FFF;
            }
            hash = (hash + word.indexOf('a') + 2 * word.length()) & 0x7FFF;
            if (word.equals(WORDS[(i * 5) % WORDS.length])) {
                matches++;
            }
        }
        }
        System.out.println(hash + " " + matches);
    }
}
