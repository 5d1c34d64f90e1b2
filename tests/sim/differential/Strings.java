// Strings and StringBuffer, as far as the module's library has them.
public class Strings {
    public static void main(String[] args) { main(); }

    public static void main() {
        String s = "module";
        System.out.println(s.length() + " " + s.charAt(0) + s.charAt(5) + " " + s.indexOf('d') + " " + s.indexOf('z'));
        System.out.println(s.substring(0, 3) + "|" + s.substring(2, 6) + "|" + s.substring(3, 3) + "|");
        String t = "mod" + "ule";
        String u = new StringBuffer("mod").append("ule").toString();
        System.out.println(s.equals(t) + " " + s.equals(u) + " " + (s == u) + " " + s.equals(null) + " " + s.equals("modul"));
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < 30; i++) {
            b.append(i % 10);
        }
        b.append('!').append(true).append(false).append(-32767).append((Object) null).append((String) null);
        System.out.println(b.toString() + " " + b.length() + " " + b.charAt(30));
        String shared = b.toString();
        b.setLength(5);
        b.append("xyz");
        System.out.println(shared.length() + " " + b + " " + b.length());
        b.setLength(10);
        System.out.println(b.length() + " " + (int) b.charAt(9));
        System.out.println(String.valueOf(42) + String.valueOf('c') + String.valueOf(true) + String.valueOf((Object) null));
        System.out.println("" + Integer.toString(-32768) + " " + Integer.toString(32767));
        String empty = new String();
        char[] chars = {'h', 'e', 'l', 'l', 'o'};
        System.out.println("[" + empty + "]" + empty.length() + new String(chars) + new String(chars, 1, 3));
        Object o = "object";
        System.out.println(o.toString() + " " + o.equals("object"));
        String n = null;
        System.out.println("null: " + n);
    }
}
