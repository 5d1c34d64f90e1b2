// A switch-driven state machine over a byte[]: a scanner that splits generated text
// into numbers, words, operators and comments. Prints the token counts and a hash.
public class StateMachine {
    static final int START = 0, NUMBER = 1, WORD = 2, OPERATOR = 3, COMMENT = 4;
    static final int N = 4000;

    public static void main(String[] args) {
        main();
    }

    public static void main() {
        byte[] text = new byte[N];
        int seed = 7;
        for (int i = 0; i < N; i++) {
            seed = (seed * 75 + 74) & 0x7FFF;
            int pick = (seed >> 8) % 10;
            byte c;
            switch (pick) {
            case 0: case 1: c = (byte) ('0' + (seed >> 4) % 10); break;
            case 2: case 3: case 4: c = (byte) ('a' + (seed >> 3) % 26); break;
            case 5: c = ' '; break;
            case 6: c = '+'; break;
            case 7: c = '*'; break;
            case 8: c = '#'; break;
            default: c = '\n'; break;
            }
            text[i] = c;
        }
        int numbers = 0, words = 0, operators = 0, comments = 0, hash = 0;
        for (int round = 0; round < 1800; round++) {
            int state = START;
            int value = 0;
            for (int i = 0; i < N; i++) {
                int c = text[i];
                switch (state) {
                case START:
                    if (c >= '0' && c <= '9') {
                        state = NUMBER;
                        value = c - '0';
                    } else if (c >= 'a' && c <= 'z') {
                        state = WORD;
                        value = c;
                    } else if (c == '#') {
                        state = COMMENT;
                    } else if (c == '+' || c == '*') {
                        operators++;
                    }
                    break;
                case NUMBER:
                    if (c >= '0' && c <= '9') {
                        value = (value * 10 + c - '0') & 0x3FFF;
                    } else {
                        numbers++;
                        hash = (hash * 31 + value) & 0x7FFF;
                        state = START;
                        i--;
                    }
                    break;
                case WORD:
                    if (c >= 'a' && c <= 'z') {
                        value = (value * 3 + c) & 0x3FFF;
                    } else {
                        words++;
                        hash = (hash * 17 + value) & 0x7FFF;
                        state = START;
                        i--;
                    }
                    break;
                default:
                    if (c == '\n') {
                        comments++;
                        state = START;
                    }
                    break;
                }
            }
        }
        System.out.println((numbers & 0x7FFF) + " " + (words & 0x7FFF) + " " + (operators & 0x7FFF) + " "
            + (comments & 0x7FFF) + " " + hash);
    }
}
