// Stands in for the installer's Java program in the launch tests: prints every argument it
// received and the system properties named by the property "print.properties".
public class PrintArgs {
    public static void main(String[] args) {
        for (String arg : args) System.out.println("arg[" + arg + "]");
        for (String name : System.getProperty("print.properties", "").split(",")) {
            if (!name.isEmpty()) System.out.println(name + "=" + System.getProperty(name, "<unset>"));
        }
    }
}
