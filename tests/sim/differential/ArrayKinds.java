// Arrays of every element kind: defaults, stores, loads, lengths, references.
public class ArrayKinds {
    public static void main(String[] args) { main(); }

    public static void main() {
        int[] ints = new int[5];
        byte[] bytes = new byte[4];
        char[] chars = new char[3];
        boolean[] flags = new boolean[3];
        short[] shorts = new short[2];
        String[] names = new String[3];
        Object[] objects = new Object[2];
        int[][] grid = new int[3][];
        System.out.println(ints[4] + " " + bytes[3] + " " + (int) chars[2] + " " + flags[1] + " " + shorts[0]
                + " " + names[2] + " " + objects[1] + " " + grid[0]);
        for (int i = 0; i < ints.length; i++) {
            ints[i] = i * i - 3;
        }
        bytes[0] = 127;
        bytes[1] = (byte) 128;
        bytes[2] = (byte) 300;
        bytes[3] = -1;
        chars[0] = 'x';
        chars[1] = 'y';
        chars[2] = (char) ('a' + 25);
        flags[2] = true;
        shorts[1] = -300;
        names[0] = "zero";
        names[1] = names[0] + "!";
        objects[0] = names;
        for (int i = 0; i < grid.length; i++) {
            grid[i] = new int[i + 1];
            for (int j = 0; j <= i; j++) {
                grid[i][j] = i * 10 + j;
            }
        }
        for (int i = 0; i < ints.length; i++) {
            System.out.print(ints[i] + " ");
        }
        System.out.println();
        System.out.println(bytes[0] + " " + bytes[1] + " " + bytes[2] + " " + bytes[3] + " " + (bytes[1] & 0xFF));
        System.out.println(chars[0] + "" + chars[1] + chars[2] + " " + flags[0] + flags[2] + " " + shorts[1]);
        System.out.println(names[0] + " " + names[1] + " " + names.length + " " + (objects[0] == names));
        System.out.println(grid[2][1] + " " + grid[1].length + " " + grid[2][2]);
        int[] copy = ints;
        copy[0] = 99;
        System.out.println(ints[0] + " " + new int[0].length);
        char[] text = {'a', 'b', 'c'};
        System.out.println(new String(text, 1, 2));
    }
}
