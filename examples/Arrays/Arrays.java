/**
 * Arrays and strings: sorting numbers, turning text around, a table of
 * rows, and what happens with an index outside an array.
 */
public class Arrays {

    public static void main() {
        int[] numbers = { 42, -7, 19, 0, 1000, 3 };
        sort(numbers);
        System.out.print("Sorted:");
        for (int i = 0; i < numbers.length; i++) {
            System.out.print(" " + numbers[i]);
        }
        System.out.println();
        int last = numbers[numbers.length - 1];
        System.out.println("Smallest " + numbers[0] + ", largest " + last);

        String word = "module";
        char[] letters = new char[word.length()];
        for (int i = 0; i < letters.length; i++) {
            letters[letters.length - 1 - i] = word.charAt(i);
        }
        String backwards = new String(letters);
        System.out.println(word + " backwards is " + backwards);
        System.out.println("Same word? " + word.equals(backwards));
        // A string built while the program runs is a new object: compare
        // strings with equals, not ==.
        String built = new StringBuffer("mod").append("ule").toString();
        System.out.println("equals: " + word.equals(built) + ", ==: " + (word == built));

        // A table: an array of rows (each row is an array of its own).
        int[][] table = new int[3][];
        for (int row = 0; row < table.length; row++) {
            table[row] = new int[4];
            for (int col = 0; col < 4; col++) {
                table[row][col] = (row + 1) * (col + 1);
            }
        }
        for (int row = 0; row < table.length; row++) {
            StringBuffer line = new StringBuffer();
            for (int col = 0; col < table[row].length; col++) {
                line.append(table[row][col]).append('\t');
            }
            System.out.println(line.toString());
        }

        String[] names = new String[] { "red", "green", "blue" };
        System.out.println("Longest name: " + longest(names));

        try {
            numbers[numbers.length] = 1;
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("Index " + numbers.length + " is outside the array.");
        }
    }

    // Insertion sort: small and good enough for a handful of numbers.
    static void sort(int[] a) {
        for (int i = 1; i < a.length; i++) {
            int v = a[i];
            int j = i - 1;
            while (j >= 0 && a[j] > v) {
                a[j + 1] = a[j];
                j--;
            }
            a[j + 1] = v;
        }
    }

    static String longest(String[] words) {
        String best = "";
        for (int i = 0; i < words.length; i++) {
            if (words[i].length() > best.length()) {
                best = words[i];
            }
        }
        return best;
    }
}
