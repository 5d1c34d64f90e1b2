// tableswitch and lookupswitch: dense and sparse keys, negatives, defaults, fall-through.
public class Switches {
    public static void main(String[] args) { main(); }

    static String dense(int k) {
        switch (k) {
        case -2: return "minus two";
        case -1: return "minus one";
        case 0: return "zero";
        case 1: return "one";
        case 3: return "three";
        default: return "other";
        }
    }

    static int sparse(int k) {
        switch (k) {
        case -30000: return 1;
        case -5: return 2;
        case 100: return 3;
        case 1000: return 4;
        case 32767: return 5;
        default: return 0;
        }
    }

    static int fall(int k) {
        int r = 0;
        switch (k) {
        case 1: r += 1;
        case 2: r += 10;
        case 3: r += 100;
            break;
        case 4: r = -1;
        }
        return r;
    }

    static String letter(char c) {
        switch (c) {
        case 'a': case 'e': case 'i': case 'o': case 'u': return "vowel";
        case ' ': return "space";
        default: return "consonant";
        }
    }

    public static void main() {
        for (int k = -4; k <= 5; k++) {
            System.out.println(k + " " + dense(k) + " " + fall(k));
        }
        int[] keys = {-30000, -5, 0, 100, 999, 1000, 32767, -32768};
        for (int i = 0; i < keys.length; i++) {
            System.out.print(sparse(keys[i]) + " ");
        }
        System.out.println();
        String s = "hi you";
        for (int i = 0; i < s.length(); i++) {
            System.out.print(letter(s.charAt(i)) + " ");
        }
        System.out.println();
    }
}
